#pragma once
// What every part of the reports throws.

#include <stdexcept>
#include <string>

namespace vc {

// A report that could not be produced: a number and a description for the operator.
class ReportError : public std::runtime_error {
public:
    ReportError(int n, const std::string& what) : std::runtime_error(what), number(n) {}
    int number;
    enum : int { TemplateMissing = 1, TemplateInvalid = 2, DataFailed = 3, OutputFailed = 4, NoRenderer = 5 };
};

}  // namespace vc
