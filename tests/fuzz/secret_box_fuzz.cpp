// The stored proxy password, any text: unprotect gives nothing for what is not
// a sealed value, and never a secret other than the one sealed. A secret of
// any text sealed and opened again is the same; the sealed text is this
// program's ASCII form, and with one character of it changed it opens to that
// secret or to nothing. The key is fixed (a file written once), so that the
// sealed values of the stored corpus open. Built as a libFuzzer target with
// Clang (KOVINTA_FUZZ) and replayed over the stored corpus as an ordinary test.

#include "fuzz_support.h"
#include "settings/secret_box.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

constexpr char kTarget[] = "secret box";

const SecretBox& box()
{
    static QTemporaryDir dir;
    static const SecretBox box = [] {
        const QString path = dir.filePath(QStringLiteral("secret.key"));
        QFile file(path);
        QByteArray key(32, '\0');
        for (int i = 0; i < key.size(); ++i)
            key[i] = static_cast<char>(i);
        if (!dir.isValid() || !file.open(QIODevice::WriteOnly) || file.write(key) != key.size())
            fuzz::fail(kTarget, "no key file", path);
        return SecretBox(path);
    }();
    return box;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString text = QString::fromUtf8(fuzz::bytesOf(data, size));
    const std::optional<QString> opened = box().unprotect(text);
    if (opened && !SecretBox::isProtected(text))
        fuzz::fail(kTarget, "a plain value opened", text);

    const QString sealed = box().protect(text);
    if (!SecretBox::isProtected(sealed) || std::any_of(sealed.begin(), sealed.end(), [](QChar c) { return c.unicode() > 0x7e || c.unicode() < 0x20; }))
        fuzz::fail(kTarget, "a sealed value not of the stored form", sealed);
    if (box().unprotect(sealed) != text)
        fuzz::fail(kTarget, "a sealed secret opens to another", text);
    if (size > 0) {
        QString changed = sealed;
        const qsizetype at = SecretBox::prefix().size() + data[0] % (sealed.size() - SecretBox::prefix().size());
        changed[at] = QChar(changed[at] == u'A' ? u'B' : u'A');
        const std::optional<QString> reopened = box().unprotect(changed);
        if (reopened && *reopened != text)
            fuzz::fail(kTarget, "a changed sealed value opens to another secret", changed);
    }
    return 0;
}
