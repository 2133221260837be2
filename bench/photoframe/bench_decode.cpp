// One picture decoded in this process as the picture decoder does it (no
// process, no walls, no hand-over), many times: the decoder's own share of
// the viewer's open-to-painted time, and the CPU it takes. For callgrind and
// for comparing one build with another on a busy machine, where CPU time
// moves less than wall time.
//
//   bench_decode FILE [WIDTH HEIGHT [RUNS]]   fitted into 485 x 397 by default
#include "decoders/codecs/codecs.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <vector>

using namespace zorva::codecs;

namespace {

double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE [WIDTH HEIGHT [RUNS]]\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const Bytes bytes{file.data(), file.size()};
    const Info info = probe(bytes);
    if (info.fault != Fault::None) {
        std::fprintf(stderr, "not a picture this decoder reads\n");
        return 1;
    }
    uint32_t w = argc > 3 ? uint32_t(std::atoi(argv[2])) : 0, h = argc > 3 ? uint32_t(std::atoi(argv[3])) : 0;
    if (!w || !h) {
        // As the viewer fits it: the largest of the same shape within its box.
        const double scale = std::min(485.0 / info.width, 397.0 / info.height);
        w = std::max(1u, uint32_t(info.width * scale + 0.5));
        h = std::max(1u, uint32_t(info.height * scale + 0.5));
    }
    const int runs = argc > 4 ? std::max(1, std::atoi(argv[4])) : 5;
    std::vector<double> wall, cpu;
    for (int i = 0; i < runs; ++i) {
        const double c0 = cpuMs();
        const auto t0 = std::chrono::steady_clock::now();
        const Info again = probe(bytes);
        const Image img = decode(bytes, again.kind, w, h);
        wall.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        cpu.push_back(cpuMs() - c0);
        if (img.fault != Fault::None || img.width != w || img.height != h) {
            std::fprintf(stderr, "decode failed\n");
            return 1;
        }
    }
    std::printf("%s %ux%u -> %ux%u: median of %d: %.1f ms wall, %.1f ms CPU (all threads)\n", kindName(info.kind),
                info.width, info.height, w, h, runs, median(wall), median(cpu));
    return 0;
}
