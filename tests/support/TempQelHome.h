#pragma once

#include "platform/Machine.h"

#include <QString>
#include <QTemporaryDir>

namespace qel::test {

// A throwaway machine state: QEL_HOME points at a fresh folder for the fixture's lifetime. Its path
// holds no '-', so that it can be passed on a QelTools command line, where '-' starts an option.
class TempQelHome
{
public:
    TempQelHome();
    ~TempQelHome();
    TempQelHome(const TempQelHome&) = delete;
    TempQelHome& operator=(const TempQelHome&) = delete;

    QString path() const { return m_dir.path(); }
    // The machine state kept in the folder, as start-up builds it from QEL_HOME.
    platform::Machine machine() const { return platform::Machine::at(path()); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }
    // Writes `bytes` to the file `name` in the folder and gives its path; a file that cannot be
    // opened fails the test.
    QString writeFile(const QString& name, const QByteArray& bytes) const;

private:
    QTemporaryDir m_dir;
    QByteArray m_previous;
    bool m_hadPrevious = false;
};

} // namespace qel::test
