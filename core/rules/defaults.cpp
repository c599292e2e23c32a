/*
 * Fills the pattern lists of the two rule types that have them from shared constant word tables;
 * SparkJoinRules reuses the hot-key high-risk words. All other defaults are the fields' in-class
 * initializers.
 */
#include "core/rules/rules.h"

namespace dadeduzevov {
namespace {

// The default keyword words, held once.
constexpr std::string_view kHighRiskWords[] = {"customer",     "tenant", "org",     "account", "user",
                                               "organization", "client", "partner", "company"};
constexpr std::string_view kMediumRiskWords[] = {"hour", "day", "date", "month", "timestamp"};

// Copies a word table into owned strings, so each rules object has its own lists to replace or
// clear.
template <std::size_t N>
std::vector<std::string> owned(const std::string_view (&words)[N]) {
  return std::vector<std::string>(std::begin(words), std::end(words));
}

}  // namespace

HotKeyRules::HotKeyRules()
    : high_risk_patterns(owned(kHighRiskWords)), medium_risk_patterns(owned(kMediumRiskWords)) {}

SparkJoinRules::SparkJoinRules() : high_risk_patterns(owned(kHighRiskWords)) {}

}  // namespace dadeduzevov
