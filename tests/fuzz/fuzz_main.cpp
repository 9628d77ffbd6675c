// libFuzzer entry of one target, named at compile time by QUILLION_FUZZ_TARGET.
#include "fuzz_targets.h"

#include <QCoreApplication>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
fuzztargets::Body body = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // The replay test runs under an application object; so do the fuzzers.
    static QCoreApplication app(*argc, *argv);
    for (const fuzztargets::Target &target : fuzztargets::all()) {
        if (std::strcmp(target.name, QUILLION_FUZZ_TARGET) == 0)
            body = target.run;
    }
    if (!body) {
        std::fprintf(stderr, "unknown fuzz target %s\n", QUILLION_FUZZ_TARGET);
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    body(QByteArrayView(data, qsizetype(size)));
    return 0;
}
