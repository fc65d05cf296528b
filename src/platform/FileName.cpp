#include "platform/FileName.h"

#include <QDir>

#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace qel::platform {

namespace {

constexpr char16_t kEscapeBase = 0xDC00;
constexpr char16_t kFirstEscape = 0xDC80;
constexpr char16_t kLastEscape = 0xDCFF;
constexpr char32_t kReplacement = 0xFFFD;

// The length of the valid UTF-8 sequence at `at` and its code point, or 0 when the bytes there do not
// start one (a stray continuation byte, an overlong form, a surrogate, a value past U+10FFFF, or a
// sequence cut short).
int utf8Sequence(const QByteArray& bytes, qsizetype at, char32_t& codePoint)
{
    const auto byte = [&](qsizetype i) { return static_cast<unsigned char>(bytes.at(i)); };
    const unsigned char lead = byte(at);
    int length = 0;
    char32_t minimum = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, minimum = 0x80, codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, minimum = 0x800, codePoint = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, minimum = 0x10000, codePoint = lead & 0x07;
    } else {
        return 0;
    }
    if (at + length > bytes.size())
        return 0;
    for (int i = 1; i < length; ++i) {
        const unsigned char next = byte(at + i);
        if ((next & 0xC0) != 0x80)
            return 0;
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
    return codePoint < minimum || codePoint > 0x10FFFF || surrogate ? 0 : length;
}

void appendUtf8(QByteArray& out, char32_t codePoint)
{
    out += QString::fromUcs4(&codePoint, 1).toUtf8();
}

} // namespace

QString decodeFileName(const QByteArray& bytes)
{
    QString name;
    name.reserve(bytes.size());
    for (qsizetype at = 0; at < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes.at(at));
        char32_t codePoint = 0;
        if (lead < 0x80) {
            name += QChar(lead);
            ++at;
        } else if (const int length = utf8Sequence(bytes, at, codePoint)) {
            name += QString::fromUcs4(&codePoint, 1);
            at += length;
        } else {
            name += QChar(char16_t(kEscapeBase + lead));
            ++at;
        }
    }
    return name;
}

QByteArray encodeFileName(const QString& name)
{
    QByteArray bytes;
    bytes.reserve(name.size());
    for (qsizetype at = 0; at < name.size(); ++at) {
        const char16_t unit = name.at(at).unicode();
        if (QChar::isHighSurrogate(unit) && at + 1 < name.size() && name.at(at + 1).isLowSurrogate()) {
            appendUtf8(bytes, QChar::surrogateToUcs4(unit, name.at(at + 1).unicode()));
            ++at;
        } else if (unit >= kFirstEscape && unit <= kLastEscape) {
            bytes += char(unit - kEscapeBase);
        } else if (QChar::isSurrogate(unit)) {
            appendUtf8(bytes, kReplacement); // cannot come from a file name: UTF-8 has no form for it
        } else if (unit < 0x80) {
            bytes += char(unit);
        } else {
            appendUtf8(bytes, unit);
        }
    }
    return bytes;
}

QString absoluteFileName(const QString& name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')))
        return name;
    // glibc's getcwd with no buffer finds folders deeper than PATH_MAX too (Qt's gives up there).
    const std::unique_ptr<char, decltype(&std::free)> current(getcwd(nullptr, 0), &std::free);
    if (!current)
        return name;
    return QDir::cleanPath(decodeFileName(QByteArray(current.get())) + QLatin1Char('/') + name);
}

bool isRegularFile(const QString& name)
{
    struct stat entry
    {
    };
    return ::stat(encodeFileName(name).constData(), &entry) == 0 && S_ISREG(entry.st_mode);
}

bool openForReading(const QString& name, QFile& file)
{
    const int fd = ::open(encodeFileName(name).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    if (file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return true;
    ::close(fd);
    return false;
}

} // namespace qel::platform
