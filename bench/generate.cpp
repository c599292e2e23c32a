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
