#include "localisation/toolkit_texts.h"

#include <algorithm>
#include <iterator>

namespace {

// Identifiers are grouped by context; a language file refers to them, so an
// identifier never changes once given. Source texts are Qt 6's own, mnemonics
// and placeholders included.
constexpr ToolkitText kTexts[] = {
    // Standard buttons of dialogs and message boxes.
    {65000, "QPlatformTheme", "OK"},
    {65001, "QPlatformTheme", "Save"},
    {65002, "QPlatformTheme", "Save All"},
    {65003, "QPlatformTheme", "Open"},
    {65004, "QPlatformTheme", "&Yes"},
    {65005, "QPlatformTheme", "Yes to &All"},
    {65006, "QPlatformTheme", "&No"},
    {65007, "QPlatformTheme", "N&o to All"},
    {65008, "QPlatformTheme", "Abort"},
    {65009, "QPlatformTheme", "Retry"},
    {65010, "QPlatformTheme", "Ignore"},
    {65011, "QPlatformTheme", "Close"},
    {65012, "QPlatformTheme", "Cancel"},
    {65013, "QPlatformTheme", "Discard"},
    {65014, "QPlatformTheme", "Help"},
    {65015, "QPlatformTheme", "Apply"},
    {65016, "QPlatformTheme", "Reset"},
    {65017, "QPlatformTheme", "Restore Defaults"},
    // Context menu of single-line edits.
    {65100, "QLineEdit", "&Undo"},
    {65101, "QLineEdit", "&Redo"},
    {65102, "QLineEdit", "Cu&t"},
    {65103, "QLineEdit", "&Copy"},
    {65104, "QLineEdit", "&Paste"},
    {65105, "QLineEdit", "Delete"},
    {65106, "QLineEdit", "Select All"},
    // Context menu of multi-line texts (the about page's credits).
    {65200, "QWidgetTextControl", "&Undo"},
    {65201, "QWidgetTextControl", "&Redo"},
    {65202, "QWidgetTextControl", "Cu&t"},
    {65203, "QWidgetTextControl", "&Copy"},
    {65204, "QWidgetTextControl", "Copy &Link Location"},
    {65205, "QWidgetTextControl", "&Paste"},
    {65206, "QWidgetTextControl", "Delete"},
    {65207, "QWidgetTextControl", "Select All"},
    // Context menu of spin boxes, added to the edit's own.
    {65300, "QAbstractSpinBox", "&Select All"},
    {65301, "QAbstractSpinBox", "&Step up"},
    {65302, "QAbstractSpinBox", "Step &down"},
    // The file dialog (save as, choose a folder).
    {65400, "QFileDialog", "Look in:"},
    {65401, "QFileDialog", "Back"},
    {65402, "QFileDialog", "Forward"},
    {65403, "QFileDialog", "Parent Directory"},
    {65404, "QFileDialog", "Create New Folder"},
    {65405, "QFileDialog", "List View"},
    {65406, "QFileDialog", "Detail View"},
    {65407, "QFileDialog", "File &name:"},
    {65408, "QFileDialog", "Files of type:"},
    {65409, "QFileDialog", "Directory:"},
    {65410, "QFileDialog", "&Save"},
    {65411, "QFileDialog", "&Open"},
    {65412, "QFileDialog", "&Choose"},
    {65413, "QFileDialog", "Save As"},
    {65414, "QFileDialog", "Find Directory"},
    {65415, "QFileDialog", "&Rename"},
    {65416, "QFileDialog", "&Delete"},
    {65417, "QFileDialog", "Show &hidden files"},
    {65418, "QFileDialog", "&New Folder"},
    {65419, "QFileDialog", "Recent Places"},
    {65420, "QFileDialog", "%1 already exists.\nDo you want to replace it?"},
    {65421, "QFileDialog", "Are you sure you want to delete '%1'?"},
    // Column headers of the file dialog's detail view.
    {65500, "QFileSystemModel", "Name"},
    {65501, "QFileSystemModel", "Size"},
    {65502, "QFileSystemModel", "Type"},
    {65503, "QFileSystemModel", "Date Modified"},
    // The scroll buttons of a tab bar too narrow for its tabs.
    {65510, "QTabBar", "Scroll Left"},
    {65511, "QTabBar", "Scroll Right"},
};

static_assert(std::is_sorted(std::begin(kTexts), std::end(kTexts),
                             [](const ToolkitText& a, const ToolkitText& b) { return a.id < b.id; }));

}  // namespace

std::span<const ToolkitText> toolkitTexts()
{
    return kTexts;
}

std::optional<std::uint16_t> toolkitTextId(std::string_view context, std::string_view sourceText)
{
    for (const ToolkitText& text : kTexts)
        if (text.context == context && text.sourceText == sourceText)
            return text.id;
    return std::nullopt;
}
