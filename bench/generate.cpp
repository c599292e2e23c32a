#include "bench/generate.h"

#include <fmt/format.h>

namespace dadeduzevov::bench {

std::string generate_beam(std::size_t lines) {
  // One stage of a typical Beam module: a DoFn class with its docstring and
  // body, comments, blank lines, and the pipeline lines that apply it. Six of
  // the 24 lines are transforms (25%); every name carries the stage number,
  // so identifiers are mostly distinct.
  static constexpr const char* kStage[] = {
      "class ExtractWordsFn{0}(beam.DoFn):",
      "    \"\"\"Splits each line of stage {0} into lower-case words.\"\"\"",
      "",
      "    def process(self, element, timestamp=beam.DoFn.TimestampParam):",
      "        # skip empty lines early, they carry no words",
      "        if not element:",
      "            return",
      "        for word in element.decode('utf-8').split():",
      "            yield (word.lower(), {0})",
      "",
      "",
      "def build_stage_{0}(p, options):",
      "    # read, split, window, group, count and write one topic",
      "    topic = options.topic_prefix + '/t{0}'",
      "    events = p | 'Read{0}' >> beam.io.ReadFromPubSub(topic=topic)",
      "    words = events | 'Split{0}' >> beam.ParDo(ExtractWordsFn{0}())",
      "    windowed = words | beam.WindowInto(window.FixedWindows(Duration(seconds({0}))))",
      "    grouped = windowed | 'Group{0}' >> beam.GroupByKey()",
      "    counts = grouped | 'Count{0}' >> beam.CombinePerKey(sum)",
      "    logging.info('stage %d built with %d workers', {0}, options.num_workers)",
      "    counts | 'Write{0}' >> beam.io.WriteToBigQuery('project:dataset.table_{0}')",
      "    return counts",
      "",
      "",
  };
  constexpr std::size_t kCount = sizeof(kStage) / sizeof(kStage[0]);
  std::string out = "import logging\n\nimport apache_beam as beam\nfrom apache_beam import window\n";
  out.reserve(lines * 48);
  for (std::size_t i = 4; i < lines; ++i) {
    out += fmt::format(fmt::runtime(kStage[i % kCount]), i / kCount);
    out += '\n';
  }
  return out;
}

}  // namespace dadeduzevov::bench

namespace dadeduzevov::bench {
namespace {

// A fixed header, then body shapes in turn (each formatted with the line index).
template <std::size_t N>
std::string generate(std::string_view header, const char* const (&shapes)[N], std::size_t lines) {
  std::string out(header);
  out.reserve(lines * 64);
  std::size_t i = 0;
  for (char c : header) i += c == '\n';
  for (; i < lines; ++i) {
    out += fmt::format(fmt::runtime(shapes[i % N]), i);
    out += '\n';
  }
  return out;
}

}  // namespace

std::string generate_flink(std::size_t lines) {
  static constexpr const char* kShapes[] = {
      "    keyed_{0} = events_{0}.key_by(lambda e: e.user_id)",
      "    # count the events of stage {0} per user",
      "    total_{0} = sum(value for value in values_{0} if value > {0})",
      "",
      "    windowed_{0} = keyed_{0}.window(TumblingEventTimeWindows.of(Time.seconds({0})))",
      "    logging.info('processed %d elements in stage %d', count_{0}, {0})",
      "        state_{0} = ValueStateDescriptor('count_{0}', Types.LONG())",
      "    def process_element(self, value, ctx):",
      "        result = {{'key': value[0], 'value': value[1] * {0}}}",
      "    sliding_{0} = keyed_{0}.window(SlidingProcessingTimeWindows.of(Time.minutes(5), Time.seconds(30)))",
      "        return [x for x in result.items() if x is not None]",
      "    stream_{0} = stream_{0}.map(lambda x: (x[0], x[1] + {0}), output_type=Types.TUPLE())",
      "class Stage{0}(KeyedProcessFunction):",
      "    if ctx.timer_service().current_watermark() > {0}:",
  };
  return generate(
      "from pyflink.datastream import StreamExecutionEnvironment, CheckpointingMode\n"
      "env = StreamExecutionEnvironment.get_execution_environment()\n"
      "env.enable_checkpointing(60000, CheckpointingMode.EXACTLY_ONCE)\n"
      "env.get_checkpoint_config().set_checkpoint_timeout(120000)\n"
      "env.get_checkpoint_config().set_min_pause_between_checkpoints(500)\n"
      "env.set_state_backend(EmbeddedRocksDBStateBackend(True))\n"
      "strategy = WatermarkStrategy.for_bounded_out_of_orderness(Duration.of_seconds(5))\n",
      kShapes, lines);
}

std::string generate_spark(std::size_t lines) {
  static constexpr const char* kShapes[] = {
      "    grouped_{0} = events_{0}.groupBy('user_id').agg(F.sum('amount'))",
      "    # join the orders of stage {0} with their customers",
      "    total_{0} = sum(value for value in values_{0} if value > {0})",
      "",
      "    joined_{0} = orders_{0}.join(customers_{0}, on='customer_id', how='left')",
      "    logging.info('processed %d rows in stage %d', count_{0}, {0})",
      "    cleaned_{0} = raw_{0}.filter(F.col('amount') > {0}).select('user_id', 'amount')",
      "    def transform(self, frame, stage={0}):",
      "        result = {{'key': row[0], 'value': row[1] * {0}}}",
      "    ranked_{0} = scored_{0}.orderBy(F.desc('score')).limit({0})",
      "        return [x for x in result.items() if x is not None]",
      "    frame_{0} = frame_{0}.withColumn('stage', F.lit({0})).cache()",
      "    small_{0} = lookup_{0}.join(broadcast(dim_{0}), 'id')",
      "    if config.get('write_mode') == 'overwrite' and stage > {0}:",
  };
  return generate(
      "from pyspark.sql import SparkSession, functions as F\n"
      "spark = SparkSession.builder.appName('bench').getOrCreate()\n"
      "spark.conf.set('spark.sql.shuffle.partitions', '400')\n"
      "spark.conf.set('spark.sql.autoBroadcastJoinThreshold', '-1')\n"
      "stream = spark.readStream.format('kafka').load()\n"
      "query = stream.writeStream.outputMode('append').option('checkpointLocation', p)\n",
      kShapes, lines);
}

}  // namespace dadeduzevov::bench
