// A second process for the atomic file tests:
//   AtomicFileWriter PATH BYTES [hold]
// writes BYTES bytes of 'x' to PATH and commits; exit 0 when committed, 1 when the write failed, 3 when
// the file could not be created. With "hold" it prints "written" once the bytes are out and waits,
// uncommitted, to be killed.
#include "platform/AtomicFile.h"
#include "platform/FileName.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    qel::platform::AtomicFile file(qel::platform::decodeFileName(QByteArray(argv[1])));
    if (!file.open()) {
        std::fprintf(stderr, "%s\n", qPrintable(file.errorString()));
        return 3;
    }
    const QByteArray chunk(64 * 1024, 'x');
    for (long long left = std::atoll(argv[2]); left > 0; left -= chunk.size())
        file.device()->write(chunk.left(qMin<long long>(left, chunk.size())));
    if (argc > 3) {
        static_cast<QFileDevice*>(file.device())->flush();
        std::printf("written\n");
        std::fflush(stdout);
        for (;;)
            pause();
    }
    if (!file.commit()) {
        std::fprintf(stderr, "%s\n", qPrintable(file.errorString()));
        return 1;
    }
    return 0;
}
