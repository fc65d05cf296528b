#pragma once

#include <QByteArray>
#include <QString>

namespace qel::test {

// Makes the current folder a chain of folders under `base` whose path is longer than PATH_MAX, for the
// object's lifetime; then the previous current folder comes back and the chain goes (QTemporaryDir
// cannot remove it). A step that fails fails the test.
class DeepCurrentFolder
{
public:
    explicit DeepCurrentFolder(const QString& base);
    ~DeepCurrentFolder();
    DeepCurrentFolder(const DeepCurrentFolder&) = delete;
    DeepCurrentFolder& operator=(const DeepCurrentFolder&) = delete;

    // The current folder's absolute path, as bytes.
    QByteArray path() const { return m_path; }

private:
    QByteArray m_base;
    QByteArray m_path;
    int m_previous = -1;
};

} // namespace qel::test
