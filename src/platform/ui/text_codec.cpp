/*
 * Converts between bytes and QString: ordinary text goes through one code page shared by the whole
 * program, paths through Qt's file name encoding. A path shown with replacement characters has
 * lost its original bytes, so UiPathBytes recovers them by reading the folders on disk.
 * UiTextWithPaths handles text that may mix both encodings.
 */
#include "platform/ui/text_codec.h"

#include <QByteArray>
#include <QFile>
#include <QStringList>
#include <QStringDecoder>
#include <QStringEncoder>

#include <dirent.h>

#include <optional>

namespace {

const char* const kLatin1 = "ISO-8859-1";

std::string& CodePage()
{
    // Built on first use, so it is ready even for a caller that runs during static initialisation.
    static std::string page = kLatin1;
    return page;
}

bool IsLatin1(const std::string& page)
{
    // Compares encodings, not spellings, so "iso-8859-1" matches too. A name without a built-in
    // encoding gives an empty optional, which compares unequal.
    return QStringConverter::encodingForName(page.c_str()) == QStringConverter::Latin1;
}

}  // namespace

QString UiText(std::string_view bytes)
{
    const auto size = static_cast<qsizetype>(bytes.size());
    if (IsLatin1(CodePage()))
        return QString::fromLatin1(bytes.data(), size);
    QStringDecoder decoder(CodePage().c_str());
    return decoder.decode(QByteArrayView(bytes.data(), size));
}

std::string UiBytes(const QString& text)
{
    if (IsLatin1(CodePage()))
        return text.toLatin1().toStdString();
    QStringEncoder encoder(CodePage().c_str());
    const QByteArray bytes = encoder.encode(text);
    return bytes.toStdString();
}

bool UiSetCodePage(const std::string& name)
{
    // The name is tried first, so an unknown one leaves the current page in force.
    if (!QStringDecoder(name.c_str()).isValid())
        return false;
    CodePage() = name;
    return true;
}

const std::string& UiCodePage()
{
    return CodePage();
}

std::optional<QString> UiDecodeUtf8(std::string_view bytes)
{
    // Stateless makes a sequence cut off at the end, such as a lone C3 byte, count as an error
    // instead of being held for a next call.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    if (utf8.hasError())
        return std::nullopt;
    return text;
}

QString UiPathText(std::string_view path)
{
    return QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}

namespace {

// The one entry of `folder` whose shown name is `shown`, or nothing when none or several are.
std::optional<std::string> EntryShownAs(const std::string& folder, const QString& shown)
{
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return std::nullopt;
    std::optional<std::string> found;
    int matches = 0;
    while (const dirent* entry = readdir(dir)) {
        if (UiPathText(entry->d_name) == shown) {
            found = entry->d_name;
            ++matches;
        }
    }
    closedir(dir);
    // Names ending in the bytes FE and FF can look identical once decoded; with several matches
    // any pick would be a guess, so none is returned.
    if (matches != 1)
        return std::nullopt;
    return found;
}

}  // namespace

std::string UiPathBytes(const QString& path)
{
    const QByteArray encoded = QFile::encodeName(path);
    std::string bytes(encoded.constData(), static_cast<std::size_t>(encoded.size()));
    if (!path.contains(QChar::ReplacementCharacter))
        return bytes;
    // Names that are not valid UTF-8 reach us with the replacement character; each part that holds one is
    // matched against its folder's entries, from the root down.
    const QStringList parts = path.split(QLatin1Char('/'));
    std::string resolved;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0)
            resolved += '/';
        const QString& part = parts[i];
        std::optional<std::string> name;
        // For "/d/x" with a bad byte after the x, the parts are "", "d" and the last name, which
        // is looked up in "/d/". A relative path's first part is looked up in the current
        // directory.
        if (part.contains(QChar::ReplacementCharacter))
            name = EntryShownAs(i == 0 ? std::string() : (resolved.empty() ? std::string("/") : resolved), part);
        // Without a single match the part is encoded as shown, replacement characters included, so
        // the result may name no existing file.
        if (!name) {
            const QByteArray plain = QFile::encodeName(part);
            name = std::string(plain.constData(), static_cast<std::size_t>(plain.size()));
        }
        resolved += *name;
    }
    return resolved;
}

QString UiTextWithPaths(std::string_view bytes)
{
    QString text;
    std::size_t i = 0;
    // Each pass takes a run of ASCII and then a run of high bytes. With Latin-1 as the code page,
    // C3 A9 is valid UTF-8 and becomes é, while a lone E9 is not and becomes é through the code
    // page.
    while (i < bytes.size()) {
        std::size_t end = i;
        while (end < bytes.size() && static_cast<unsigned char>(bytes[end]) < 0x80)
            ++end;
        text += UiText(bytes.substr(i, end - i));
        i = end;
        while (end < bytes.size() && static_cast<unsigned char>(bytes[end]) >= 0x80)
            ++end;
        if (end == i)
            continue;
        const std::string_view run = bytes.substr(i, end - i);
        const std::optional<QString> asName = UiDecodeUtf8(run);
        text += asName ? *asName : UiText(run);
        i = end;
    }
    return text;
}
