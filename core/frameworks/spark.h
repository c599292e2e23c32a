// SparkFrameworkParser: reads the source text of a PySpark job without
// running it and records, as marker nodes, what the Spark analyzers judge:
// the shuffle partition setting, every line with a wide transformation or a
// join, the broadcast-join threshold, a streaming query's settings and the
// use of caching, plus attributes about sources and streaming. The nodes are
// chained in creation order. The only failure is a text with no PySpark sign.
//
//   auto ir = SparkFrameworkParser().parse(code);
//   if (!ir.ok()) return ir.error();
//
// Stateless and safe to use from several threads.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/frameworks/framework_parser.h"
#include "core/ir/pipeline.h"
#include "core/support/result.h"

namespace re2 {
class RE2;
}

namespace dadeduzevov {

class SparkFrameworkParser {
 public:
  Result<PipelineIR> parse(std::string_view code) const;

  // "node_" + name lower-cased with spaces as "_", then "_" + counter; the
  // parser passes a node's kind, not its name, and the line index or 0.
  static std::string generate_id(std::string_view name, std::uint64_t counter) {
    return make_node_id(name, counter);
  }

  // Every regular expression the parser uses, so a test can check that each compiled.
  static std::vector<const re2::RE2*> patterns();
};

static_assert(FrameworkParser<SparkFrameworkParser>);

}  // namespace dadeduzevov
