#include "conversion/XmlReader.h"

#include "conversion/GpxParser.h"
#include "tests/conversion/RecordingSink.h"
#include "tests/support/FedText.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <unistd.h>
#ifdef _WIN32
#include <io.h>
#else
#include "tests/support/ProcessMemory.h"
#include "tests/support/TempFolder.h"

#include <cerrno>
#include <pthread.h>
#include <sys/stat.h>
#endif

namespace kalmo {
namespace {

using test::Source;

// Writes down the elements and their text: "{space}local@line" for each element, then its text.
class RecordingHandler : public XmlHandler {
public:
    bool StartElement(const XmlName& name, const XmlAttributes&, std::size_t line) override {
        m_text.append("{")
            .append(name.space)
            .append("}")
            .append(name.local)
            .append("@")
            .append(std::to_string(line));
        ++m_starts;
        return true;
    }
    bool EndElement(const XmlName&) override { return true; }
    bool Text(std::string_view part, std::size_t) override {
        m_text.append(part);
        return true;
    }
    const std::string& Recorded() const { return m_text; }
    std::size_t Starts() const { return m_starts; }

private:
    std::string m_text;
    std::size_t m_starts = 0;
};

struct Outcome {
    bool read = false;
    ParseProblem problem;
    std::string recorded;
    std::size_t starts = 0;
};

// A document through a pipe, generated as it is written and never stored (a gigabyte, say): head, then the
// filler repeated, then tail. The writer stops once the reader has closed its end.
class GeneratedPipe {
public:
    GeneratedPipe(std::string head, const std::string& filler, std::size_t fillerBytes, std::string tail) {
        int fds[2];
#ifdef _WIN32
        if (::_pipe(fds, 1 << 16, _O_BINARY) != 0) {
#else
        if (::pipe(fds) != 0) {
#endif
            throw std::runtime_error("pipe");
        }
        fd = fds[0];
        std::string block;
        while (block.size() < (1 << 16)) {
            block += filler;
        }
        m_writer = std::thread([=, head = std::move(head), tail = std::move(tail)] {
#ifndef _WIN32
            // Writing into a pipe nobody reads any more fails here, instead of ending the test program.
            sigset_t pipeSignal;
            sigemptyset(&pipeSignal);
            sigaddset(&pipeSignal, SIGPIPE);
            pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
#endif
            bool open = WriteAll(fds[1], head);
            for (std::size_t written = 0; open && written < fillerBytes; written += block.size()) {
                open = WriteAll(fds[1], std::string_view(block).substr(0, fillerBytes - written));
            }
            if (open) {
                WriteAll(fds[1], tail);
            }
            ::close(fds[1]);
        });
    }
    ~GeneratedPipe() {
        ::close(fd);
        m_writer.join();
    }
    GeneratedPipe(const GeneratedPipe&) = delete;
    GeneratedPipe& operator=(const GeneratedPipe&) = delete;

    int fd = -1;

private:
    std::thread m_writer;
};

Outcome Read(const std::string& document, Source source = Source::File) {
    test::Fed fed = test::Open(document, source);
    RecordingHandler handler;
    XmlReader reader(handler);
    Outcome outcome;
    outcome.read = reader.Read(fed.fd, outcome.problem);
    ::close(fed.fd);
    if (fed.feeder.joinable()) {
        fed.feeder.join();
    }
    outcome.recorded = handler.Recorded();
    outcome.starts = handler.Starts();
    return outcome;
}

std::string Utf16(const std::string& ascii, bool bigEndian) {
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char c : ascii) {
        out += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
    }
    return out;
}

// Every encoding a route file may declare reaches the handler as UTF-8; an unknown one is told by name.
TEST(XmlReaderTest, EncodingsAreReadAsDeclared) {
    const std::pair<std::string, std::string> cases[] = {
        {"\xEF\xBB\xBF<n>Gr\xC3\xBC\xC3\x9F</n>", "{}n@1Grüß"},
        {"<?xml version='1.0' encoding='ISO-8859-1'?><n>\xE4\xA4</n>", "{}n@1ä¤"},
        {"<?xml version='1.0' encoding='windows-1252'?>\n<n>\x80 \x84x\x93 \x96 \x81</n>",
         "{}n@2€ „x“ – \xC2\x81"},
        {"<?xml version='1.0' encoding='CP1252'?><n>\x80</n>", "{}n@1€"},
        {"<?xml version='1.0' encoding='iso-8859-15'?><n>\xA4\xBD</n>", "{}n@1€œ"},
        {"<?xml version='1.0' encoding='US-ASCII'?><n>plain</n>", "{}n@1plain"},
        {Utf16("<n>x</n>", false), "{}n@1x"},
        {Utf16("<?xml version='1.0' encoding='UTF-16'?><n>x</n>", true), "{}n@1x"},
    };
    for (const auto& [document, recorded] : cases) {
        const Outcome outcome = Read(document);
        EXPECT_TRUE(outcome.read) << outcome.problem.what;
        EXPECT_EQ(outcome.recorded, recorded) << testing::PrintToString(document);
    }
    const Outcome unknown = Read("<?xml version='1.0' encoding='KOI8-R'?>\n<n>x</n>");
    EXPECT_FALSE(unknown.read);
    EXPECT_EQ(unknown.problem.line, 1u);
    EXPECT_NE(unknown.problem.what.find("„KOI8-R“ wird nicht unterstützt"), std::string::npos)
        << unknown.problem.what;
}

// No entity is expanded, whether internal, external, a parameter entity or a billion laughs: a document that
// declares one is refused at its declaration, and one that refers to an entity it does not declare (its
// declaration would be in an external file) as well.
TEST(XmlReaderTest, EntitiesAreNeverExpanded) {
    const std::string laughs = "<?xml version='1.0'?>\n<!DOCTYPE gpx [\n <!ENTITY a 'haha'>\n"
                               " <!ENTITY b '&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;'>\n"
                               " <!ENTITY c '&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;'>\n"
                               " <!ENTITY d '&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;'>\n"
                               " <!ENTITY e '&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;'>\n"
                               " <!ENTITY f '&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;'>\n"
                               " <!ENTITY g '&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;'>\n"
                               " <!ENTITY h '&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;'>\n"
                               " <!ENTITY i '&h;&h;&h;&h;&h;&h;&h;&h;&h;&h;'>\n"
                               "]>\n<gpx><wpt lat='1' lon='2'><name>&i;</name></wpt></gpx>";
    struct Case {
        std::string document;
        std::size_t line;
        const char* said;
    };
    const Case cases[] = {
        {laughs, 3, "deklariert die Entität „a“"},
        {"<!DOCTYPE n [<!ENTITY x 'y'>]>\n<n>&x;</n>", 1, "deklariert die Entität „x“"},
        {"<!DOCTYPE n [\n<!ENTITY x SYSTEM 'file:///etc/passwd'>]>\n<n>&x;</n>", 2,
         "deklariert die Entität „x“"},
        {"<!DOCTYPE n [\n\n<!ENTITY % p SYSTEM 'http://example.org/p.dtd'> %p;]>\n<n/>", 3,
         "deklariert die Entität „p“"},
        {"<!DOCTYPE n SYSTEM 'http://example.org/n.dtd'>\n<n>\n&x;</n>", 3, "verweist auf die Entität „x“"},
    };
    for (const Case& c : cases) {
        const Outcome outcome = Read(c.document);
        EXPECT_FALSE(outcome.read);
        EXPECT_EQ(outcome.problem.line, c.line) << c.document;
        EXPECT_NE(outcome.problem.what.find(c.said), std::string::npos) << outcome.problem.what;
        EXPECT_EQ(outcome.recorded.find("haha"), std::string::npos);
    }
}

#ifndef _WIN32
// An external entity or DTD names a file (here a FIFO): the reader never opens it. Were it opened for
// reading, the writer's attempts, which fail while nobody reads, would succeed and feed it a declaration.
TEST(XmlReaderTest, ExternalFilesAreNeverOpened) {
    test::TempFolder folder("kalmo-xml-");
    const std::string fifo = (folder.Path() / "secret").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string documents[] = {
        "<!DOCTYPE n SYSTEM '" + fifo + "'>\n<n>&x;</n>",
        "<!DOCTYPE n SYSTEM 'file://" + fifo + "'>\n<n/>",
        "<!DOCTYPE n [<!ENTITY x SYSTEM '" + fifo + "'>]>\n<n>&x;</n>",
        "<!DOCTYPE n [<!ENTITY % p SYSTEM '" + fifo + "'> %p;]>\n<n/>",
    };
    for (const std::string& document : documents) {
        std::atomic<bool> done{false};
        std::atomic<bool> opened{false};
        std::thread writer([&] {
            while (!done) {
                const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    opened = true;
                    const std::string declaration = "<!ENTITY x 'read'>";
                    EXPECT_GT(::write(fd, declaration.data(), declaration.size()), 0);
                    ::close(fd);
                }
                std::this_thread::yield();
            }
        });
        const Outcome outcome = Read(document);
        done = true;
        writer.join();
        EXPECT_FALSE(opened) << document;
        EXPECT_EQ(outcome.recorded.find("read"), std::string::npos) << document;
    }
}
#endif

// Elements nested 100,000 deep are refused at the depth limit, before the rest is read.
TEST(XmlReaderTest, DeepNestingIsRefused) {
    GeneratedPipe pipe("<?xml version=\"1.0\"?>\n", "<a>", 300000, "");
    RecordingHandler handler;
    XmlReader reader(handler);
    ParseProblem problem;
    EXPECT_FALSE(reader.Read(pipe.fd, problem));
    EXPECT_EQ(handler.Starts(), XmlReader::MaxDepth);
    EXPECT_EQ(problem.line, 2u);
    EXPECT_EQ(problem.what, "Die Elemente sind tiefer als 256 Ebenen ineinander verschachtelt");
}

// Malformed documents are told with their line and a German text, expat's words after it.
TEST(XmlReaderTest, ErrorsCarryTheLineAndAGermanText) {
    const std::tuple<std::string, std::size_t, std::string> cases[] = {
        {"<gpx>\n<rte>\n</gpx>", 3, "Das Ende-Tag passt nicht zum offenen Element (mismatched tag)"},
        {"<gpx>\n<rte>", 2,
         "Die Datei ist leer oder endet, bevor das XML-Dokument vollständig ist (no element found)"},
        {"", 1, "Die Datei ist leer oder endet, bevor das XML-Dokument vollständig ist (no element found)"},
        {"<gpx/>\n<gpx/>", 2,
         "Nach dem Ende des XML-Dokuments folgt weiterer Inhalt (junk after document element)"},
        {"<gpx>\n\n<x:rte/></gpx>", 3, "Ein Namensraum-Präfix ist nicht deklariert (unbound prefix)"},
        {"<gpx a='1' a='2'/>", 1, "Ein Attribut steht zweimal im selben Element (duplicate attribute)"},
        {"<gpx>\n<name>M\xFCller</name></gpx>", 2,
         "Ungültiges Zeichen oder Markup: die Datei ist kein wohlgeformtes XML (not well-formed (invalid "
         "token))"},
    };
    for (const auto& [document, line, what] : cases) {
        const Outcome outcome = Read(document);
        EXPECT_FALSE(outcome.read);
        EXPECT_EQ(outcome.problem.line, line) << document;
        EXPECT_EQ(outcome.problem.what, what);
        EXPECT_EQ(outcome.problem.error, 0);
    }
}

TEST(XmlReaderTest, ZipFilesAreToldAsSuch) {
    const Outcome outcome =
        Read(std::string("PK\x03\x04\x14\0\0\0\x08\0", 10) + "doc.kml<kml/>", Source::Pipe);
    EXPECT_FALSE(outcome.read);
    EXPECT_EQ(outcome.problem.what, "Die Datei ist gepackt (ZIP) und wird so nicht gelesen; bitte entpacken");
    EXPECT_EQ(outcome.starts, 0u);
}

#ifndef _WIN32
TEST(XmlReaderTest, AFailedReadIsToldWithItsError) {
    const int fd = ::open("/", O_RDONLY);
    ASSERT_GE(fd, 0);
    RecordingHandler handler;
    XmlReader reader(handler);
    ParseProblem problem;
    EXPECT_FALSE(reader.Read(fd, problem));
    ::close(fd);
    EXPECT_EQ(problem.error, EISDIR);
    EXPECT_TRUE(problem.what.starts_with("Die Datei kann nicht gelesen werden. ")) << problem.what;
}
#endif

// Peak memory that shows a gigabyte was not held: expat's buffer for the bytes waiting, doubled as it grows,
// and a sanitizer's shadow of it.
constexpr long MuchLessThanTheFile = 64l << 20;

// What reading adds to the process's peak memory (Linux): the peak is set back to the memory in use first.
// Under Windows reading happens all the same, and 0 is given.
long PeakGrowth(const std::function<void()>& read) {
#ifdef _WIN32
    read();
    return 0;
#else
    std::FILE* clear = std::fopen("/proc/self/clear_refs", "w");
    if (clear == nullptr || std::fputs("5", clear) < 0 || std::fclose(clear) != 0) {
        ADD_FAILURE() << "the peak memory cannot be set back";
    }
    const long before = test::PeakMemory(::getpid());
    read();
    return test::PeakMemory(::getpid()) - before;
#endif
}

// A single start tag is held by expat until it ends: past the bound the file is refused instead of being
// held, whatever its size; a tag of half the bound is read.
TEST(XmlReaderTest, ATagPastTheBoundIsRefusedWithoutBeingHeld) {
    const std::size_t half = XmlReader::MaxPendingBytes / 2 - XmlReader::ChunkBytes;
    for (const std::size_t size : {half, std::size_t{1} << 30}) {
        SCOPED_TRACE(size);
        RecordingHandler handler;
        ParseProblem problem;
        bool read = false;
        const long growth = PeakGrowth([&] {
            GeneratedPipe pipe("<gpx>\n<wpt name=\"", "x", size, "\"/></gpx>");
            XmlReader reader(handler);
            read = reader.Read(pipe.fd, problem);
        });
        if (size == half) {
            EXPECT_TRUE(read) << problem.what;
            EXPECT_EQ(handler.Starts(), 2u);
        } else {
            EXPECT_FALSE(read);
            EXPECT_EQ(problem.line, 2u);
            EXPECT_EQ(problem.what,
                      "Ein einzelnes Tag (oder ein Kommentar) ist länger als 4 MB; die Datei wird nicht "
                      "gelesen");
            EXPECT_LT(growth, MuchLessThanTheFile);
        }
    }
}

// Text, however long, is handed on in parts, and a name keeps its first few kilobytes: a name of a gigabyte
// costs no memory.
TEST(XmlReaderTest, AGigabyteOfTextCostsNothing) {
    test::RecordingSink sink;
    ParseProblem problem;
    bool read = false;
    const long growth = PeakGrowth([&] {
        GeneratedPipe pipe("<gpx><wpt lat=\"48.1\" lon=\"11.5\"><name>", "x", std::size_t{1} << 30,
                           "</name></wpt></gpx>");
        read = GpxParser().Parse(pipe.fd, sink, problem);
    });
    EXPECT_TRUE(read) << problem.what;
    EXPECT_EQ(sink.Text(),
              "route\t\npoint\t1\t48.1000000\t11.5000000\tpass\t" + std::string(4096, 'x') + "\nend\n");
    EXPECT_LT(growth, MuchLessThanTheFile);
}

} // namespace
} // namespace kalmo
