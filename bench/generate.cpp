#include "bench/generate.h"

#include <fmt/format.h>

namespace dadeduzevov::bench {

std::string generate_beam(std::size_t lines) {
  static constexpr const char* kShapes[] = {
      "        words_{0} = lines_{0} | 'Split{0}' >> beam.ParDo(ExtractWordsFn{0}())",
      "    # group the words of stage {0} before counting them",
      "        total_{0} = sum(value for value in values_{0} if value > {0})",
      "",
      "        grouped_{0} = pairs_{0} | 'Group{0}' >> beam.GroupByKey()",
      "        logging.info('processed %d elements in stage %d', count_{0}, {0})",
      "        windowed_{0} = words_{0} | beam.WindowInto(window.FixedWindows(Duration(seconds({0}))))",
      "    def process(self, element, timestamp=beam.DoFn.TimestampParam):",
      "        counts_{0} = grouped_{0} | 'Count{0}' >> beam.CombinePerKey(sum)",
      "        result = {{'key': element[0], 'value': element[1] * {0}}}",
      "        events_{0} = p | 'Read{0}' >> beam.io.ReadFromPubSub(topic='projects/p/topics/t{0}')",
      "        return [x for x in result.items() if x is not None]",
      "        counts_{0} | 'Write{0}' >> beam.io.WriteToBigQuery('project:dataset.table_{0}')",
      "    if options.view_as(StandardOptions).streaming:",
  };
  std::string out = "import apache_beam as beam\nfrom apache_beam import window\n";
  out.reserve(lines * 64);
  constexpr std::size_t kCount = sizeof(kShapes) / sizeof(kShapes[0]);
  for (std::size_t i = 2; i < lines; ++i) {
    out += fmt::format(fmt::runtime(kShapes[i % kCount]), i);
    out += '\n';
  }
  return out;
}

}  // namespace dadeduzevov::bench
