// Copies argv[1] to argv[2] and stops for good after the first block, so
// that a test can kill it in the middle of a copy. "named" as argv[3]: with
// a named temporary file, as on file systems without unnamed ones.
#include "platform/host/copy.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    zorva::copySeams().noClone = true;
    zorva::copySeams().noUnnamedTemp = argc > 3 && std::strcmp(argv[3], "named") == 0;
    zorva::copySeams().afterBlock = [](qint64 done) {
        std::printf("%lld\n", static_cast<long long>(done));
        std::fflush(stdout);
        for (;;)
            ::pause();
    };
    return zorva::copyFileNow(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2])).ok() ? 0 : 1;
}
