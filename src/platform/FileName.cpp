#include "platform/FileName.h"

#include <QDir>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <iterator>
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
    // Lead bytes by sequence length: the bits they carry and the smallest code point of that length.
    struct Form
    {
        unsigned char firstLead, lastLead, leadBits;
        char32_t minimum;
    };
    static constexpr Form kForms[] = {
        {0xC2, 0xDF, 0x1F, 0x80}, {0xE0, 0xEF, 0x0F, 0x800}, {0xF0, 0xF4, 0x07, 0x10000}};
    constexpr unsigned char kContinuationMask = 0xC0;
    constexpr unsigned char kContinuationMark = 0x80;
    constexpr unsigned char kContinuationBits = 0x3F;
    constexpr char32_t kLastCodePoint = 0x10FFFF;

    const auto byte = [&](qsizetype i) { return static_cast<unsigned char>(bytes.at(i)); };
    const unsigned char lead = byte(at);
    for (int index = 0; index < int(std::size(kForms)); ++index) {
        const Form& form = kForms[index];
        const int length = index + 2;
        if (lead < form.firstLead || lead > form.lastLead)
            continue;
        if (at + length > bytes.size())
            return 0;
        codePoint = lead & form.leadBits;
        for (int i = 1; i < length; ++i) {
            if ((byte(at + i) & kContinuationMask) != kContinuationMark)
                return 0;
            codePoint = (codePoint << 6) | (byte(at + i) & kContinuationBits);
        }
        const bool valid =
            codePoint >= form.minimum && codePoint <= kLastCodePoint && !QChar::isSurrogate(codePoint);
        return valid ? length : 0;
    }
    return 0;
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
    if (name.isEmpty())
        return name;
    if (name.startsWith(QLatin1Char('/')))
        return QDir::cleanPath(name);
    // glibc's getcwd with no buffer finds folders deeper than PATH_MAX too (Qt's gives up there).
    const std::unique_ptr<char, decltype(&std::free)> current(getcwd(nullptr, 0), &std::free);
    if (!current)
        return name;
    return QDir::cleanPath(decodeFileName(QByteArray(current.get())) + QLatin1Char('/') + name);
}

bool isRegularFile(const QString& name)
{
    struct stat entry = {};
    return ::stat(encodeFileName(name).constData(), &entry) == 0 && S_ISREG(entry.st_mode);
}

bool openForReading(const QString& name, QFile& file)
{
    const int fd = ::open(encodeFileName(name).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return false;
    // A folder opens too, but holds nothing to read.
    struct stat entry = {};
    if (::fstat(fd, &entry) == 0 && S_ISDIR(entry.st_mode)) {
        ::close(fd);
        errno = EISDIR;
        return false;
    }
    if (file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return true;
    ::close(fd);
    return false;
}

} // namespace qel::platform
