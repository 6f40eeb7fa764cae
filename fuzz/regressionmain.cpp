// Feeds a fuzz target's entry function every file in the folders named on the command
// line (its seeds and the inputs that once crashed or hung it), one after another.
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);

int main(int argc, char** argv)
{
    LLVMFuzzerInitialize(&argc, &argv);
    int inputs = 0;
    for (int i = 1; i < argc; ++i) {
        const QDir folder(QFile::decodeName(argv[i]));
        for (const QFileInfo& file : folder.entryInfoList(QDir::Files, QDir::Name)) {
            if (file.fileName().startsWith(QLatin1Char('.')) || file.suffix() == QLatin1String("md"))
                continue;
            QFile input(file.absoluteFilePath());
            if (!input.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "cannot read %s\n", qPrintable(file.absoluteFilePath()));
                return 1;
            }
            const QByteArray bytes = input.readAll();
            std::printf("%s\n", qPrintable(file.absoluteFilePath()));
            std::fflush(stdout);
            LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                   static_cast<std::size_t>(bytes.size()));
            ++inputs;
        }
    }
    std::printf("%d inputs, no crash\n", inputs);
    // A wrong folder must not pass as a clean run.
    return inputs > 0 ? 0 : 1;
}
