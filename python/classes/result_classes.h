// The four classes that carry analysis results into Python: PyRiskSeverity,
// PyImpact, PyFinding and PyAnalysisResult. Each class object is created on
// first use and kept for the life of the process; each accessor returns it
// borrowed, or nullptr with the Python error set if it cannot be created.
// Objects are made through python/convert.h.
#pragma once

#include <Python.h>

#include "core/analyzer/result.h"
#include "python/ref.h"

namespace dadeduzevov::py {

PyTypeObject* risk_severity_type() noexcept;
PyTypeObject* impact_type() noexcept;
PyTypeObject* finding_type() noexcept;
PyTypeObject* analysis_result_type() noexcept;

// The shared PyRiskSeverity member of `severity` (a new reference to the one
// object that also sits on the class). Empty with the error set only if the
// class cannot be created.
Ref severity_member(RiskSeverity severity) noexcept;

}  // namespace dadeduzevov::py
