#include "platform/ui/text_codec.h"

#include <QByteArray>
#include <QStringDecoder>
#include <QStringEncoder>

namespace {

const char* const kLatin1 = "ISO-8859-1";

std::string& CodePage()
{
    static std::string page = kLatin1;
    return page;
}

bool IsLatin1(const std::string& page)
{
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
    if (!QStringDecoder(name.c_str()).isValid())
        return false;
    CodePage() = name;
    return true;
}

const std::string& UiCodePage()
{
    return CodePage();
}
