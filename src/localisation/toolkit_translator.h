#pragma once

#include <QTranslator>

class TLcf;

// Routes the toolkit's own texts (dialog buttons, the edit fields' context
// menus, the file dialog) through the language file while a language is active.
// Qt asks by context and English source text; the file holds them by number,
// so a text the table does not know, or one the language leaves out, stays
// Qt's own.
class ToolkitTranslator final : public QTranslator {
    Q_OBJECT

public:
    explicit ToolkitTranslator(const TLcf& lcf, QObject* parent = nullptr);

    QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                      int n = -1) const override;
    // Not loaded from a .qm file, yet never empty: an "empty" translator is
    // installed without the language-change event that makes open dialogs and
    // menus fetch their texts again.
    bool isEmpty() const override { return false; }

private:
    const TLcf& m_lcf;
};
