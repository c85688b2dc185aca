#pragma once
// The words of Qt's own dialogs (the print dialog and its properties, the file dialog) that Qt's
// Italian catalogue lacks. Installed after that catalogue, it is asked first, and knows nothing of
// the other words, which Qt then looks up in the catalogue.

#include <QString>
#include <QTranslator>

namespace vc::gui {

class ItalianWords final : public QTranslator {
public:
    using QTranslator::QTranslator;
    // A null text for a word it does not know.
    QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return false; }
};

}  // namespace vc::gui
