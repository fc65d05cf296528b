#pragma once

#include <QBuffer>

namespace qel::test {

// A buffer that stops moving bytes after a given number of them, as a full disk or a dropped
// connection would; it can also pose as a sequential device, which cannot tell how much is left.
class FailDevice : public QBuffer
{
public:
    explicit FailDevice(qint64 failAfter, bool sequential = false);

    bool isSequential() const override { return m_sequential; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 maxSize) override;

private:
    qint64 allowance(qint64 wanted);

    qint64 m_left;
    bool m_sequential;
};

} // namespace qel::test
