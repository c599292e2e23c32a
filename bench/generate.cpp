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

// A header, then stages in turn until `lines` lines; every name in a stage
// carries its number, so per-line identifiers stay distinct.
template <std::size_t N>
std::string generate_stages(std::string_view header, const char* const (&stage)[N], std::size_t lines) {
  std::string out(header);
  out.reserve(lines * 48);
  std::size_t i = 0;
  for (char c : header) i += c == '\n';
  for (; i < lines; ++i) {
    out += fmt::format(fmt::runtime(stage[i % N]), i / N);
    out += '\n';
  }
  return out;
}

}  // namespace

std::string generate_flink(std::size_t lines) {
  // One stage of a typical PyFlink module: a keyed process function holding
  // value state, and the builder that keys, windows and counts one topic.
  // Three of the 24 lines give nodes (a key_by and two window assigners);
  // two more name stateful operators.
  static constexpr const char* kStage[] = {
      "class CountPerUser{0}(KeyedProcessFunction):",
      "    \"\"\"Counts the events of stage {0} per user and emits the running total.\"\"\"",
      "",
      "    def open(self, runtime_context):",
      "        descriptor = ValueStateDescriptor('count_{0}', Types.LONG())",
      "        self.count = runtime_context.get_state(descriptor)",
      "",
      "    def process_element(self, value, ctx):",
      "        # a missing state means the first event of this user",
      "        current = self.count.value() or 0",
      "        self.count.update(current + 1)",
      "        yield value[0], current + 1",
      "",
      "",
      "def build_stage_{0}(env, source):",
      "    # key, window and count the events of one topic",
      "    events = source.filter(lambda e: e.stage == {0})",
      "    keyed = events.key_by(lambda e: e.user_id)",
      "    windowed = keyed.window(TumblingEventTimeWindows.of(Time.seconds({0})))",
      "    sliding = keyed.window(SlidingProcessingTimeWindows.of(Time.minutes(5), Time.seconds(30)))",
      "    totals = windowed.reduce(lambda a, b: (a[0], a[1] + b[1]))",
      "    logging.info('stage %d built with parallelism %d', {0}, env.get_parallelism())",
      "    return totals.union(sliding, keyed.process(CountPerUser{0}()))",
      "",
  };
  return generate_stages(
      "import logging\n\n"
      "from pyflink.datastream import StreamExecutionEnvironment, CheckpointingMode\n"
      "env = StreamExecutionEnvironment.get_execution_environment()\n"
      "env.enable_checkpointing(60000, CheckpointingMode.EXACTLY_ONCE)\n"
      "env.get_checkpoint_config().set_checkpoint_timeout(120000)\n"
      "env.get_checkpoint_config().set_min_pause_between_checkpoints(500)\n"
      "env.set_state_backend(EmbeddedRocksDBStateBackend(True))\n"
      "strategy = WatermarkStrategy.for_bounded_out_of_orderness(Duration.of_seconds(5))\n",
      kStage, lines);
}

std::string generate_spark(std::size_t lines) {
  // One stage of a typical PySpark module: a cleaning function, and the
  // builder that caches, joins, aggregates and ranks one region. Four of the
  // 24 lines give six nodes (two joins, each also a wide transformation, a
  // groupBy and an orderBy).
  static constexpr const char* kStage[] = {
      "def clean_orders_{0}(orders):",
      "    \"\"\"Drops the test orders of stage {0} and normalises the amounts.\"\"\"",
      "    # test orders carry a negative customer id",
      "    valid = orders.filter(F.col('customer_id') > 0)",
      "    return valid.withColumn('amount', F.col('amount') / 100.0)",
      "",
      "",
      "def build_stage_{0}(spark, orders, customers, regions):",
      "    # join, aggregate and rank the orders of one region",
      "    cleaned = clean_orders_{0}(orders).cache()",
      "    enriched = cleaned.join(customers, on='customer_id', how='left')",
      "    with_region = enriched.join(broadcast(regions), 'region_id')",
      "    totals = with_region.groupBy('region_name', 'segment').agg(F.sum('amount').alias('total'))",
      "    ranked = totals.orderBy(F.desc('total')).limit({0})",
      "    if ranked.isEmpty():",
      "        logging.warning('stage %d produced no rows', {0})",
      "    logging.info('stage %d built', {0})",
      "    cleaned.unpersist()",
      "    return ranked",
      "",
      "",
      "# stage {0} ends here",
      "",
      "",
  };
  return generate_stages(
      "import logging\n\n"
      "from pyspark.sql import SparkSession, functions as F\n"
      "spark = SparkSession.builder.appName('bench').getOrCreate()\n"
      "spark.conf.set('spark.sql.shuffle.partitions', '400')\n"
      "spark.conf.set('spark.sql.autoBroadcastJoinThreshold', '-1')\n"
      "stream = spark.readStream.format('kafka').load()\n"
      "query = stream.writeStream.outputMode('append').option('checkpointLocation', p)\n",
      kStage, lines);
}

}  // namespace dadeduzevov::bench
