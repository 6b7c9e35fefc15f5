// velmora-eeprom on several simulated cameras at once, in station mode and
// under Ctrl+C: exit statuses, the lines printed, the files and records left.
#include "CameraRecord.h"
#include "Fleet.h"
#include "Production.h"
#include "ReportFile.h"
#include "ScratchPostgres.h"
#include "Station.h"
#include "StationLock.h"
#include "StopRequest.h"
#include "ToolMain.h"
#include "camera_process.h"
#include "pg_rows.h"
#include "qxiic.h"
#include "qxiic_sim.h"
#include "sim_tool_clock.h"
#include "simulated_camera.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace sim = qxiic::sim;
namespace fs = std::filesystem;
using namespace eeprom_cli;
using namespace tool;
using nlohmann::json;
using tool::ToolEnvironment;

namespace {

// Calls at(phase, steps done) at each phase's start and after every step.
class Hooked final : public Progress
{
public:
	Hooked(Progress &inner, std::function<void(const std::string &, int)> at)
		: m_inner(inner), m_at(std::move(at))
	{}
	void Begin(const char *phase, int total) override
	{
		m_phase = phase;
		m_steps = 0;
		m_inner.Begin(phase, total);
		m_at(m_phase, 0);
	}
	void Step() override
	{
		m_inner.Step();
		m_at(m_phase, ++m_steps);
	}
	void End() override { m_inner.End(); }
	void Abandon() override { m_inner.Abandon(); }

private:
	Progress &m_inner;
	std::function<void(const std::string &, int)> m_at;
	std::string m_phase;
	int m_steps = 0;
};

// The hook shapes camera N of the simulator before and while the tool
// works on "sim:N".
using CameraHook = std::function<void(const std::string &bus, const std::string &phase, int step)>;

CameraRunner HookedRunner(CameraHook hook, ToolClock &clock)
{
	return [hook, &clock](const CameraJob &job, Progress &progress) {
		if (job.bus.starts_with("sim:"))
			sim::SelectCamera(std::stoi(job.bus.substr(4)));
		Hooked hooked(progress,
			      [&](const std::string &phase, int step) { hook(job.bus, phase, step); });
		return RunCamera(job, clock, hooked);
	};
}

// What shapes the cameras of a run on several buses, each in its own
// process; the test names one in VELMORA_TEST_CAMERA_HOOK.
const std::map<std::string, CameraHook> &CameraProcessHooks()
{
	static const std::map<std::string, CameraHook> hooks = {
		// One camera fails its third block, one does not keep a byte,
		// one's process dies.
		{ "side-by-side",
		  [](const std::string &bus, const std::string &phase, int step) {
			  if (bus == "sim:1" && phase == "write" && step == 0)
				  sim::AddFault({ sim::Call::SendSub, 0xA0, 0x20, QXIIC_TIMEOUT, 0, 1 });
			  if (bus == "sim:2" && phase == "verify" && step == 0)
				  sim::SetEepromByte(5 * 256 + 0x33, 0x00);
			  if (bus == "sim:4")
				  raise(SIGKILL);
		  } },
		{ "first-byte-by-bus", [](const std::string &bus, const std::string &,
					  int) { sim::SetEepromByte(0, bus == "sim:0" ? 0xA0 : 0xA1); } },
	};
	return hooks;
}

std::string ReadText(const std::string &path)
{
	std::ifstream in(path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<json> Records(const std::string &path)
{
	std::vector<json> records;
	std::istringstream lines(ReadText(path));
	for (std::string line; std::getline(lines, line);)
		records.push_back(json::parse(line));
	return records;
}

// sha256sum, not the tool's own digest.
std::string Sha256Sum(const std::string &path)
{
	FILE *pipe = popen(("sha256sum '" + path + "'").c_str(), "r");
	char hex[65] = {};
	if (pipe) {
		if (std::fscanf(pipe, "%64s", hex) != 1)
			hex[0] = 0;
		pclose(pipe);
	}
	return hex;
}

class ProductionTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		UseFreshSimulatedCamera();
		std::string pattern = (fs::temp_directory_path() / "velmora-line-XXXXXX").string();
		dir = mkdtemp(pattern.data());
		golden = (dir / "golden.qmx").string();
		report = (dir / "line.jsonl").string();
		// 8 pages of 0x5A.
		std::string text = "//Settings file : golden\r\n";
		for (int i = 0; i < 2048; i++)
			text += i % 16 == 15 ? "5A\r\n" : "5A ";
		std::ofstream(golden, std::ios::binary) << text;
	}
	void TearDown() override
	{
		setenv("QXIIC_BUS", "sim", 1);
		fs::remove_all(dir);
	}

	int Run(const std::vector<std::string> &args, CameraHook hook = {}, bool inTerminal = false,
		bool errTerminal = false, const std::string &input = "", const char *self = nullptr)
	{
		out.str("");
		err.str("");
		std::istringstream in(input);
		ToolEnvironment env{ in, out, err, inTerminal, errTerminal, clock, 80, -1, outFd };
		LineSeams seams;
		if (hook)
			seams.runner = HookedRunner(hook, clock);
		seams.probe = probe;
		if (self)
			seams.self = self;
		return RunTool(args, env, seams);
	}

	// Several cameras, each in a process of this test program's own.
	int RunCameraProcesses(const std::vector<std::string> &args, const char *hook)
	{
		setenv("VELMORA_TEST_CAMERA_HOOK", hook, 1);
		int status = Run(args);
		unsetenv("VELMORA_TEST_CAMERA_HOOK");
		return status;
	}

	SimToolClock clock;
	PresenceProbe *probe = nullptr;
	int outFd = -1; // standard output's descriptor, instead of out
	fs::path dir;
	std::string golden;
	std::string report;
	std::ostringstream out;
	std::ostringstream err;
};

TEST(ProgressLineTest, FitsTheTerminalWidth)
{
	const struct {
		const char *label;
		const char *phase;
		int done;
		int total;
		int columns;
		const char *line;
	} cases[] = {
		{ "", "write", 64, 128, 80, "write [####################                    ]  50%" },
		{ "", "write", 64, 128, 30, "write [########        ]  50%" },
		{ "sim:1", "verify", 128, 128, 30, "sim:1 verify [#########] 100%" },
		{ "sim:1", "verify", 0, 128, 20, "sim:1 verify   0%" },
		{ "/dev/i2c-10", "write", 1, 2, 12, "/dev/i2c-10" },
	};
	for (const auto &c : cases)
		EXPECT_EQ(ProgressLine(c.label, c.phase, c.done, c.total, c.columns), c.line) << c.columns;
}

// One line per camera, all redrawn in place when one of them changes.
TEST(ProgressLineTest, OneLinePerCamera)
{
	std::ostringstream text;
	CameraLines lines(text, { "sim:0", "/dev/i2c-3" }, 40);
	lines.Show(0, "write", 64, 128);
	lines.Show(1, "write", 128, 128);
	lines.Show(1, "write", 128, 128);
	EXPECT_EQ(text.str(), "\r\x1b[2Ksim:0      write [#######        ]  50%\n"
			      "\r\x1b[2K/dev/i2c-3 waiting [             ]   0%\n"
			      "\x1b[2A"
			      "\r\x1b[2Ksim:0      write [#######        ]  50%\n"
			      "\r\x1b[2K/dev/i2c-3 write [###############] 100%\n");
}

// Every field from the facts of the run; what they do not give is null.
TEST(CameraRecordTest, EveryFieldFromTheFacts)
{
	RecordBase base{ "line-2", "ann", "bench-2", Verb::Program, { 0, 1, 2, 3 } };
	CameraFacts facts;
	facts.busGiven = "sim";
	facts.busFound = "sim:0";
	facts.camera = 4;
	facts.unit = "SN-0042";
	facts.file = { "/srv/golden.qmx", "ab12", 6633 };
	operations::Result mismatch;
	mismatch.outcome = operations::ResultKind::Mismatch;
	mismatch.direction = eeprom::Direction::Verify;
	mismatch.page = 3;
	mismatch.block = 1;
	mismatch.byte = 0x1A;
	mismatch.expected = 0x5A;
	facts.outcome = { kMismatch, "verification failed", mismatch, "simulated camera 0" };
	facts.started = 1700000000;
	facts.durationUs = 1234567;
	json j = json::parse(plant::RecordLine(MakeRecord(base, facts)));
	EXPECT_EQ(j["id"].get<std::string>().size(), 36u);
	j.erase("id");
	EXPECT_EQ(j, json::parse(R"({"time":"2023-11-14T22:13:20Z","version":"5.4",
		"station":"line-2","operator":"ann","unit":"SN-0042","sequence":null,"host":"bench-2",
		"command":"program","camera":4,"bus":"sim","bus_found":"sim:0","adapter":"simulated camera 0",
		"adapter_status":null,"adapter_status_name":null,"file":"/srv/golden.qmx","sha256":"ab12",
		"file_size":6633,"pages":[0,1,2,3],"result":"mismatch","exit_status":5,"failure_page":3,
		"failure_block":1,"failure_byte":26,"failure_direction":"verify",
		"first_difference":{"page":3,"byte":26,"found":0,"expected":90},
		"message":"verification failed","duration_ms":1234.5,"frame":null})"));

	// A dump read nothing it could verify; a refused file reached no adapter.
	// A camera's process that gave no result tells nothing of the bus.
	const struct {
		Verb verb;
		int status;
		const char *result;
		bool noResult = false;
	} words[] = {
		{ Verb::Dump, 0, "read" },
		{ Verb::Program, 0, "verified" },
		{ Verb::Verify, 3, "refused" },
		{ Verb::Dump, 6, "file-not-written" },
		{ Verb::Program, 130, "interrupted" },
		{ Verb::EraseSettings, 4, "bus-failure" },
		{ Verb::Program, 4, "no-result", true },
		{ Verb::Verify, 1, "failed" },
	};
	for (const auto &w : words) {
		RecordBase b{ "s", std::nullopt, "h", w.verb, {} };
		CameraFacts f;
		f.outcome.status = w.status;
		f.outcome.noResult = w.noResult;
		json r = json::parse(plant::RecordLine(MakeRecord(b, f)));
		EXPECT_EQ(r["result"], w.result) << w.status;
		for (const char *key : { "operator", "bus", "bus_found", "adapter", "file", "message" })
			EXPECT_TRUE(r[key].is_null()) << key;
	}
}

plant::Record StationRecord(const char *station)
{
	plant::Record r;
	r.station = station;
	r.command = "program";
	r.result = "verified";
	return r;
}

// Only a regular file takes records, and nothing waits on a FIFO.
TEST(ReportFileTest, ATargetThatCannotTakeARecordIsRefused)
{
	// A folder of its own: another run of the suite may be at work beside this one.
	std::string made = ::testing::TempDir() + "velmora-report-XXXXXX";
	ASSERT_NE(mkdtemp(made.data()), nullptr);
	fs::path dir = made;
	std::string fifo = (dir / "fifo").string();
	ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
	const struct {
		std::string target;
		std::string why;
	} cases[] = {
		{ "", "--report names no file" },
		{ "-", "--report cannot be standard output: a record must be kept in a file" },
		{ dir.string(), "the report " + dir.string() + " cannot take records: Is a directory" },
		{ fifo, "the report " + fifo + " cannot take records: it is a FIFO with no reader" },
		{ "/dev/null", "the report /dev/null cannot take records: it is not a regular file" },
		{ "/nonexistent/r.jsonl",
		  "the report /nonexistent/r.jsonl cannot take records: No such file or directory" },
	};
	for (const auto &c : cases) {
		std::string why;
		EXPECT_EQ(ReportFile::Open(c.target, why), nullptr) << c.target;
		EXPECT_EQ(why, c.why);
	}
	// A FIFO that has a reader is no file either.
	int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
	std::string why;
	EXPECT_EQ(ReportFile::Open(fifo, why), nullptr);
	EXPECT_EQ(why, "the report " + fifo + " cannot take records: it is not a regular file");
	close(reader);
	fs::remove_all(dir);
}

// Each station counts on from its highest number in the file, across runs
// and whoever else writes to it.
TEST(ReportFileTest, SequenceCountsOnAcrossRuns)
{
	std::string path = ::testing::TempDir() + "velmora-sequence.jsonl";
	std::remove(path.c_str());
	std::string why;
	const struct {
		const char *station;
		std::int64_t sequence;
	} runs[][3] = {
		{ { "A", 1 }, { "A", 2 }, { "B", 1 } },
		{ { "B", 2 }, { "A", 3 }, { "A", 4 } },
	};
	for (const auto &run : runs) {
		std::unique_ptr<ReportFile> report = ReportFile::Open(path, why);
		std::unique_ptr<ReportFile> other = ReportFile::Open(path, why);
		ASSERT_TRUE(report && other) << why;
		for (const auto &r : run) {
			plant::Record record = StationRecord(r.station);
			EXPECT_EQ(report->Append(record), "");
			EXPECT_EQ(record.sequence, r.sequence);
		}
		plant::Record elsewhere = StationRecord("C");
		EXPECT_EQ(other->Append(elsewhere), "");
	}
	std::vector<json> lines = Records(path);
	ASSERT_EQ(lines.size(), 8u);
	EXPECT_EQ(lines[7]["station"], "C");
	EXPECT_EQ(lines[7]["sequence"], 2);
	std::remove(path.c_str());
}

// --all: the allowed buses on which the camera answered, nothing else.
TEST(FileForBusTest, AllMeansEveryAllowedBusWithACamera)
{
	using iicbus::CameraSeen;
	std::vector<iicbus::BusListing> listing = {
		{ "/dev/i2c-3", "CP2112", true, true, "allowed", CameraSeen::Answers },
		{ "/dev/i2c-4", "CP2112", true, true, "allowed", CameraSeen::Silent },
		{ "/dev/i2c-0", "i801", false, false, "not usb", CameraSeen::NotProbed },
		{ "/dev/i2c-7", "CP2112", true, true, "allowed", CameraSeen::Answers },
	};
	EXPECT_EQ(CameraBuses(listing), (std::vector<std::string>{ "/dev/i2c-3", "/dev/i2c-7" }));
}

TEST(FileForBusTest, OneFilePerBus)
{
	EXPECT_EQ(FileForBus("cam-{bus}.qmx", "/dev/i2c-3"), "cam-i2c-3.qmx");
	EXPECT_EQ(FileForBus("cam-{bus}.qmx", "sim:2"), "cam-sim-2.qmx");
	EXPECT_EQ(FileForBus("{bus}.qmx", "/dev/a:b*c?d\"e<f>g|h\\i"), "a-b-c-d-e-f-g-h-i.qmx");
	EXPECT_EQ(FileForBus("x/{bus}-{bus}", "/dev/serial/a"), "x/serial_a-serial_a");
}

std::string ReadAll(int fd)
{
	std::string text;
	char buffer[256];
	for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;)
		text.append(buffer, static_cast<size_t>(n));
	close(fd);
	return text;
}

// A camera's process reports on descriptor 3 and holds no other camera's
// pipe: a second one started while the first one's is open cannot see it.
TEST(FleetTest, ACameraProcessHoldsOnlyItsOwnPipe)
{
	int first = -1, second = -1;
	std::string why;
	// Descriptor 3 taken, so that the first pipe's cannot be the number
	// a camera's process reports on.
	int placeholder = open("/dev/null", O_RDONLY | O_CLOEXEC);
	pid_t one = SpawnWithReportPipe("/bin/sh", { "-c", "echo first >&3" }, first, why);
	ASSERT_GT(one, 0) << why;
	std::string look = "[ -e /proc/$$/fd/" + std::to_string(first) +
			   " ] && echo inherited >&3; echo second >&3";
	pid_t two = SpawnWithReportPipe("/bin/sh", { "-c", look }, second, why);
	ASSERT_GT(two, 0) << why;
	EXPECT_EQ(fcntl(second, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
	EXPECT_EQ(ReadAll(second), "second\n");
	EXPECT_EQ(ReadAll(first), "first\n");
	waitpid(one, nullptr, 0);
	waitpid(two, nullptr, 0);
	close(placeholder);

	EXPECT_EQ(SpawnWithReportPipe("/nonexistent/tool", {}, first, why), -1);
	EXPECT_EQ(why, "no process for the camera: No such file or directory");
}

// One camera fails its third block, one does not keep a byte, one's process
// dies, the rest verify; none holds up another.
TEST_F(ProductionTest, SeveralCamerasSideBySide)
{
	EXPECT_EQ(RunCameraProcesses({ "program", "-y", "--report", report, "--bus", "sim:0", "--bus",
				       "sim:1", "--bus", "sim:2", "--bus", "sim:3", "--bus=sim:4", golden },
				     "side-by-side"),
		  5);
	EXPECT_EQ(
		err.str(),
		"sim:0: verified: 8 pages of " + golden + " written and verified\n" +
			"sim:1: bus-failure: writing EEPROM page 0 at byte 0x20 failed: TIMEOUT, no response; "
			"the EEPROM is partly written and not verified\n" +
			"sim:2: mismatch: verification failed: EEPROM page 5 byte 0x33 is 0x00, the file has 0x5a\n" +
			"sim:3: verified: 8 pages of " + golden + " written and verified\n" +
			"sim:4: no-result: the camera's process ended without a result (signal 9 (Killed))\n");
	EXPECT_EQ(out.str(), "5 cameras: 2 succeeded, 3 failed\n");

	std::vector<json> records = Records(report);
	ASSERT_EQ(records.size(), 5u);
	const struct {
		const char *bus;
		json adapter;
		const char *result;
		int status;
		double ms;
		json difference;
		json failure;
	} expected[] = {
		{ "sim:0",
		  "simulated camera 0",
		  "verified",
		  0,
		  640.0,
		  nullptr,
		  { { "failure_page", nullptr } } },
		{ "sim:1",
		  "simulated camera 1",
		  "bus-failure",
		  4,
		  5.0,
		  nullptr,
		  { { "failure_direction", "write" },
		    { "adapter_status", 4 },
		    { "adapter_status_name", "QXIIC_TIMEOUT" },
		    { "failure_page", 0 },
		    { "failure_block", 2 },
		    { "failure_byte", 0x20 } } },
		{ "sim:2",
		  "simulated camera 2",
		  "mismatch",
		  5,
		  640.0,
		  { { "page", 5 }, { "byte", 0x33 }, { "found", 0 }, { "expected", 0x5A } },
		  { { "failure_direction", "verify" },
		    { "failure_page", 5 },
		    { "failure_block", 3 },
		    { "failure_byte", 0x33 },
		    { "adapter_status", nullptr } } },
		{ "sim:3",
		  "simulated camera 3",
		  "verified",
		  0,
		  640.0,
		  nullptr,
		  { { "failure_page", nullptr } } },
		{ "sim:4", nullptr, "no-result", 4, 0.0, nullptr, { { "adapter_status", nullptr } } },
	};
	std::string sha = Sha256Sum(golden);
	ASSERT_EQ(sha.size(), 64u);
	for (size_t i = 0; i < records.size(); i++) {
		const json &r = records[i];
		EXPECT_EQ(r["bus"], expected[i].bus);
		EXPECT_EQ(r["result"], expected[i].result) << i;
		EXPECT_EQ(r["exit_status"], expected[i].status) << i;
		EXPECT_EQ(r["first_difference"], expected[i].difference) << i;
		for (const auto &[key, value] : expected[i].failure.items())
			EXPECT_EQ(r[key], value) << i << ' ' << key;
		EXPECT_EQ(r["duration_ms"], expected[i].ms) << i;
		EXPECT_EQ(r["command"], "program");
		EXPECT_EQ(r["adapter"], expected[i].adapter);
		EXPECT_EQ(r["file"], golden);
		EXPECT_EQ(r["sha256"], sha);
		EXPECT_EQ(r["pages"], json::parse("[0,1,2,3,4,5,6,7]"));
		EXPECT_EQ(r["host"], HostName());
		EXPECT_EQ(r["time"].get<std::string>().size(), 20u);
	}

	// dump: one file per camera, each what its camera holds, and each
	// record with that file's own size and hash.
	std::remove(report.c_str());
	EXPECT_EQ(RunCameraProcesses({ "--bus", "sim:0", "--bus", "sim:1", "dump", "--report", report,
				       (dir / "cam-{bus}.qmx").string() },
				     "first-byte-by-bus"),
		  0)
		<< err.str();
	EXPECT_NE(ReadText((dir / "cam-sim-0.qmx").string()).find("\r\nA0 "), std::string::npos);
	EXPECT_NE(ReadText((dir / "cam-sim-1.qmx").string()).find("\r\nA1 "), std::string::npos);
	records = Records(report);
	ASSERT_EQ(records.size(), 2u);
	for (const char *bus : { "sim-0", "sim-1" }) {
		std::string file = (dir / ("cam-" + std::string(bus) + ".qmx")).string();
		const json &r = records[bus == std::string("sim-0") ? 0 : 1];
		EXPECT_EQ(r["file"], file);
		EXPECT_EQ(r["file_size"], fs::file_size(file));
		EXPECT_EQ(r["sha256"], Sha256Sum(file));
	}
}

// A settings file replaced after it was checked and before each camera's
// process began: every camera gets the bytes that were checked, and the
// records name them.
TEST_F(ProductionTest, TheCamerasGetTheBytesThatWereChecked)
{
	std::string file = (dir / "changing.qmx").string();
	fs::copy_file(golden, file);
	std::string checked = Sha256Sum(file);
	// The cameras' processes keep their EEPROMs where this one reads them.
	const fs::path kept = dir / "cameras";
	fs::create_directory(kept);
	setenv("QXIIC_SIM_DIR", kept.c_str(), 1);
	setenv("VELMORA_TEST_REPLACE_FILE", file.c_str(), 1);
	int status = Run({ "program", "-y", "--report", report, "--bus", "sim:0", "--bus", "sim:1", file });
	unsetenv("VELMORA_TEST_REPLACE_FILE");
	setenv("QXIIC_SIM_DIR", "", 1);
	EXPECT_EQ(status, 0) << err.str();
	ASSERT_NE(Sha256Sum(file), checked) << "the file was not replaced";
	for (const char *eeprom : { "sim-0.eeprom", "sim-1.eeprom" })
		EXPECT_EQ(ReadText((kept / eeprom).string()), std::string(2048, '\x5A')) << eeprom;
	for (const json &r : Records(report)) {
		EXPECT_EQ(r["sha256"], checked);
		EXPECT_EQ(r["file_size"], 6298);
	}
}

// A camera's process that could not even be started is no bus failure:
// nothing is known of the camera.
TEST_F(ProductionTest, ACameraProcessNotStartedIsNoResult)
{
	EXPECT_EQ(Run({ "verify", "--report", report, "--bus", "sim:0", "--bus", "sim:1", golden }, {}, false,
		      false, "", "/nonexistent/velmora-eeprom"),
		  4);
	std::vector<json> records = Records(report);
	ASSERT_EQ(records.size(), 2u);
	for (const json &r : records) {
		EXPECT_EQ(r["result"], "no-result");
		EXPECT_EQ(r["exit_status"], 4);
	}
	EXPECT_NE(err.str().find("sim:0: no-result: no process for the camera: No such file or directory\n"),
		  std::string::npos)
		<< err.str();
}

// What a camera's own process had to tell reaches the operator under its bus.
TEST_F(ProductionTest, EachCamerasNoticesAreShown)
{
	std::string trace = (dir / "missing" / "trace.log").string();
	setenv("QXIIC_TRACE", trace.c_str(), 1);
	Run({ "--bus", "sim:0", "--bus", "sim:1", "verify", golden });
	unsetenv("QXIIC_TRACE");
	for (const char *bus : { "sim:0", "sim:1" }) {
		std::string line = std::string(bus) + ": warning: cannot write the trace to " + trace +
				   ": No such file or directory\n";
		EXPECT_NE(err.str().find(line), std::string::npos) << err.str();
	}
}

// A refused file is a result for every camera of the run, and nothing
// reaches any of them.
TEST_F(ProductionTest, ARefusedFileIsRecordedForEachCamera)
{
	std::string bad = (dir / "bad.qmx").string();
	std::ofstream(bad) << "garbage\n";
	EXPECT_EQ(Run({ "program", "-y", "--report", report, "--bus", "sim:0", "--bus", "sim:1", bad }), 3);
	EXPECT_TRUE(sim::Trace().empty());
	std::vector<json> records = Records(report);
	ASSERT_EQ(records.size(), 2u);
	for (size_t i = 0; i < records.size(); i++) {
		EXPECT_EQ(records[i]["bus"], i == 0 ? "sim:0" : "sim:1");
		EXPECT_EQ(records[i]["result"], "refused");
		EXPECT_EQ(records[i]["exit_status"], 3);
		EXPECT_EQ(records[i]["pages"], json::array());
		EXPECT_EQ(records[i]["adapter"], nullptr);
		EXPECT_EQ(records[i]["sha256"],
			  "233d4809807d21d1b24ae54639eede42f519dcbe35ca71d51bd051bca59c6a68");
	}
}

// A report that cannot take a record refuses the run before any camera is
// touched, whichever way the run goes.
TEST_F(ProductionTest, AReportThatCannotTakeARecordTouchesNoCamera)
{
	const std::vector<std::string> runs[] = {
		{ "program", "-y", golden },
		{ "program", "-y", "--repeat", golden },
		{ "--bus", "sim:0", "--bus", "sim:1", "verify", golden },
		{ "dump", (dir / "cam.qmx").string() },
	};
	for (const std::vector<std::string> &run : runs) {
		for (const std::string &target : { std::string("/nonexistent/r.jsonl"), dir.string() }) {
			std::vector<std::string> args = run;
			args.insert(args.begin(), { "--report", target });
			sim::ClearTrace();
			EXPECT_EQ(Run(args), 6) << run[0] << ' ' << target;
			EXPECT_TRUE(sim::Trace().empty());
			EXPECT_NE(err.str().find("; nothing was done to any camera\n"), std::string::npos)
				<< err.str();
		}
	}
	EXPECT_FALSE(fs::exists(dir / "cam.qmx"));
}

// A camera that succeeded but whose record was lost says no success line.
TEST_F(ProductionTest, ASuccessWithoutItsRecordIsNoSuccess)
{
	std::ofstream(report) << "";
	CameraHook full = [](const std::string &, const std::string &phase, int step) {
		if (phase == "verify" && step == 0) {
			rlimit none{ 0, RLIM_INFINITY };
			setrlimit(RLIMIT_FSIZE, &none);
		}
	};
	signal(SIGXFSZ, SIG_IGN);
	int status = Run({ "--report", report, "program", "-y", golden }, full);
	rlimit unlimited{ RLIM_INFINITY, RLIM_INFINITY };
	setrlimit(RLIMIT_FSIZE, &unlimited);
	signal(SIGXFSZ, SIG_DFL);
	EXPECT_EQ(status, 8);
	EXPECT_EQ(out.str(), "");
	EXPECT_EQ(err.str(), "velmora-eeprom: programmed but not recorded: 8 pages of " + golden +
				     " written and verified; the record was not added to " + report +
				     ": File too large\n");
}

// A dump that read the camera but could not write its file is a record too.
TEST_F(ProductionTest, ADumpThatCannotWriteItsFileIsRecorded)
{
	std::string file = (dir / "missing" / "cam.qmx").string();
	EXPECT_EQ(Run({ "dump", "--report", report, file }), 6);
	std::vector<json> records = Records(report);
	ASSERT_EQ(records.size(), 1u);
	EXPECT_EQ(records[0]["result"], "file-not-written");
	EXPECT_EQ(records[0]["exit_status"], 6);
	EXPECT_EQ(records[0]["file"], file);
	EXPECT_EQ(records[0]["sha256"], nullptr);
	EXPECT_EQ(records[0]["file_size"], nullptr);
}

// --pages writes and verifies only its pages; the others keep the
// camera's own bytes (its trims), byte for byte.
TEST_F(ProductionTest, PagesKeepTheUnitsOwn)
{
	const struct {
		const char *pages;
		std::vector<int> written;
		const char *said;
	} cases[] = {
		{ "0-3", { 0, 1, 2, 3 }, "4 pages (0-3) of " },
		{ "0-3,7", { 0, 1, 2, 3, 7 }, "5 pages (0-3,7) of " },
		{ "5,1", { 1, 5 }, "2 pages (1,5) of " },
		{ "4-6", { 4, 5, 6 }, "3 pages (4-6) of " },
	};
	// Each page of the file its own byte (0x50 + page), so that a page
	// written from the wrong place in the file shows.
	const std::string paged = (dir / "paged.qmx").string();
	{
		std::string text;
		for (int i = 0; i < 2048; i++)
			text += "5" + std::string(1, static_cast<char>('0' + i / 256)) +
				(i % 16 == 15 ? "\r\n" : " ");
		std::ofstream(paged, std::ios::binary) << text;
	}
	for (const auto &c : cases) {
		UseFreshSimulatedCamera();
		std::vector<std::uint8_t> factory;
		for (int a = 0; a < 2048; a++)
			factory.push_back(sim::EepromByte(a));
		std::remove(report.c_str());
		EXPECT_EQ(Run({ "program", "-y", "--pages", c.pages, "--report", report, paged }), 0)
			<< err.str();
		EXPECT_EQ(out.str(), c.said + paged + " written and verified\n");
		for (int a = 0; a < 2048; a++) {
			bool written = std::count(c.written.begin(), c.written.end(), a / 256) > 0;
			ASSERT_EQ(sim::EepromByte(a), written ? 0x50 + a / 256 : factory[a])
				<< c.pages << " byte " << a;
		}
		EXPECT_EQ(Records(report)[0]["pages"], json(c.written));
		EXPECT_EQ(Run({ "verify", "--pages", c.pages, paged }), 0);
		EXPECT_EQ(Run({ "verify", paged }), 5);
	}
	std::string twoPages = (dir / "two.qmx").string();
	std::string text;
	for (int i = 0; i < 512; i++)
		text += i % 16 == 15 ? "5A\r\n" : "5A ";
	std::ofstream(twoPages, std::ios::binary) << text;
	const struct {
		std::vector<std::string> args;
		std::string err;
	} refused[] = {
		{ { "program", "-y", "--pages", "8", golden },
		  "--pages '8': give pages 0 to 7 as a list such as 0-3,7" },
		{ { "verify", "--pages", "3-1", golden },
		  "--pages '3-1': the range 3-1 runs backwards; give it as 1-3" },
		{ { "verify", "--pages", "0,7-5", golden },
		  "--pages '0,7-5': the range 7-5 runs backwards; give it as 5-7" },
		{ { "verify", "--pages", "1\n", golden },
		  "--pages '1\\n': give pages 0 to 7 as a list such as 0-3,7" },
		{ { "verify", "--pages", "0,", golden },
		  "--pages '0,': give pages 0 to 7 as a list such as 0-3,7" },
		{ { "dump", "--pages", "0", golden }, "--pages belongs to program and verify" },
		{ { "program", "-y", "--pages", "0-2", twoPages },
		  "--pages 0-2: " + twoPages + " has 2 pages" },
	};
	for (const auto &r : refused) {
		sim::ClearTrace();
		EXPECT_EQ(Run(r.args), 2);
		EXPECT_EQ(err.str(), "velmora-eeprom: " + r.err + " (see velmora-eeprom --help)\n");
		EXPECT_TRUE(sim::Trace().empty());
	}
}

CameraHook CtrlCAfterStep(int stop)
{
	return [stop](const std::string &, const std::string &, int step) {
		if (step == stop)
			raise(SIGINT);
	};
}

// A failed or interrupted phase takes its bar away; a finished one stays.
TEST_F(ProductionTest, AFailedPhaseClearsItsBar)
{
	std::string cam = (dir / "cam.qmx").string();
	sim::AddFault({ sim::Call::ReceiveSub, 0xA0, std::nullopt, QXIIC_TIMEOUT, 0, 1 });
	EXPECT_EQ(Run({ "dump", cam }, {}, false, true), 4);
	EXPECT_TRUE(err.str().starts_with("\rread [  ")) << err.str();
	EXPECT_NE(err.str().find("\r\x1b[2Kvelmora-eeprom: reading"), std::string::npos) << err.str();
	EXPECT_EQ(Run({ "program", "-y", golden }, CtrlCAfterStep(40), false, true), 130);
	EXPECT_NE(err.str().find("\r\x1b[2Kvelmora-eeprom: interrupted"), std::string::npos) << err.str();
}

// A byte that does not keep its value is found at the first, a middle and
// the last place of a 16-byte block, by verify and by program.
TEST_F(ProductionTest, DifferenceAtEveryPlaceOfABlock)
{
	for (int place : { 0x30, 0x37, 0x3F }) {
		CameraHook stuck = [place](const std::string &, const std::string &phase, int step) {
			if (phase == "verify" && step == 0)
				sim::SetEepromByte(4 * 256 + place, 0x11);
		};
		char expected[128];
		std::snprintf(
			expected, sizeof(expected),
			"velmora-eeprom: verification failed: EEPROM page 4 byte 0x%02x is 0x11, the file "
			"has 0x5a\n",
			place);
		EXPECT_EQ(Run({ "program", "--yes", golden }, stuck), 5);
		EXPECT_EQ(err.str(), expected);
		sim::SetEepromByte(4 * 256 + place, 0x5A);
		EXPECT_EQ(Run({ "verify", golden }), 0) << err.str();
		sim::SetEepromByte(4 * 256 + place, 0x11);
		EXPECT_EQ(Run({ "verify", golden }), 5);
		EXPECT_EQ(err.str(), expected);
		sim::SetEepromByte(4 * 256 + place, 0x5A);
	}
}

// Asking depends on standard input alone: a terminal on standard error
// cannot answer, and one on standard input can without a bar.
TEST_F(ProductionTest, ConfirmationLooksAtStandardInput)
{
	EXPECT_EQ(Run({ "program", golden }, {}, false, true, "y\n"), 2);
	EXPECT_EQ(err.str(), "velmora-eeprom: program writes the camera's EEPROM and standard input is not a "
			     "terminal to confirm on: give --yes; nothing was written\n");
	EXPECT_EQ(Run({ "program", golden }, {}, true, false, "y\n"), 0);
	EXPECT_EQ(err.str(),
		  "Write pages 0-7 of " + golden +
			  " into the camera's EEPROM on bus sim (pages 4-6, the camera's own trim and "
			  "trim table, are overwritten)? [y/N] ");
	// A station asks once for the whole session, and says what each unit keeps.
	probe = nullptr;
	EXPECT_EQ(Run({ "program", "--repeat", golden }, {}, true, false, "n\n"), 1);
	EXPECT_EQ(err.str(),
		  "Write pages 0-3,7 of " + golden +
			  " into the camera's EEPROM on bus sim, one camera after another (each unit "
			  "keeps its own trim and trim table, pages 4-6; a unit without a trim gets "
			  "the file's)? [y/N] velmora-eeprom: not confirmed; nothing was written\n");
}

TEST_F(ProductionTest, UsageOfTheLineOptions)
{
	const struct {
		std::vector<std::string> args;
		const char *err;
	} cases[] = {
		{ { "verify", "--repeat", "f" }, "--repeat belongs to program" },
		{ { "program", "--repeat", "--bus", "sim:0", "--bus", "sim:1", "f" },
		  "--repeat takes one bus" },
		{ { "verify", "--bus", "sim:0", "--bus", "sim:1", "f", "--report", "r.jsonl", "--unit",
		    "SN-1" },
		  "--unit names one camera's unit and cannot be used with several buses" },
		{ { "verify", "--all", "f", "--report", "r.jsonl", "--unit", "SN-1" },
		  "--unit names one camera's unit and cannot be used with several buses" },
		{ { "program", "-y", "--repeat", "f", "--report", "r.jsonl", "--unit", "SN-1" },
		  "--unit names one camera's unit; in station mode give --ask-unit" },
		{ { "dump", "--bus", "sim:0", "--bus", "sim:1", "f.qmx" },
		  "dump from several buses needs {bus} in the file name, as in cam-{bus}.qmx" },
		{ { "verify", "--bus", "sim", "--bus", "sim", "f" }, "bus sim is given twice" },
		{ { "verify", "f", "--report" }, "--report needs a file or a database URL" },
		{ { "verify", "f", "--report", "postgresql://station:s3cret@db.plant/velmora" },
		  "--report: a password in the database URL would stay in the shell's history and show "
		  "in every process list; put it in ~/.pgpass or the file PGPASSFILE names" },
		{ { "program", "-y", "--bus", "sim:0", "--bus", "sim:1", "-" },
		  "program - takes one camera (standard input is one stream): give one --bus, or a file" },
		{ { "dump", "--all", "-" },
		  "dump - takes one camera (standard output is one stream): give one --bus, or a file" },
		{ { "program", "-y", "--repeat", "--ask-unit", "-" },
		  "--ask-unit reads standard input, which program - reads the file from" },
		{ { "verify", "--camera-process", "f" },
		  "--camera-process is how velmora-eeprom starts itself" },
		{ { "verify", "f", "--report", "r.jsonl", "--unit", std::string(201, 'u') },
		  "--unit is longer than 200 bytes" },
		{ { "verify", "f", "--report", "r.jsonl", "--station", "line-\xff" },
		  "--station is not UTF-8 text (byte 6)" },
		{ { "verify", "f", "--report", "r.jsonl", "--require-database" },
		  "--require-database goes with a database --report" },
		{ { "verify", "f", "--report", "postgresql://db.plant/velmora", "--send-wait", "2.5" },
		  "--send-wait takes whole seconds, 0 to 3600" },
	};
	for (const auto &c : cases) {
		EXPECT_EQ(Run(c.args), 2) << c.err;
		EXPECT_EQ(err.str(),
			  std::string("velmora-eeprom: ") + c.err + " (see velmora-eeprom --help)\n");
	}
}

// '-' is standard input for program and verify, standard output for dump:
// checked and recorded as a file is, with no path in the record.
TEST_F(ProductionTest, StandardInputAndOutput)
{
	std::string changed = (dir / "changed.qmx").string();
	std::ofstream(changed, std::ios::binary) << ReadText(golden).replace(26, 2, "5B");
	std::string garbage = (dir / "garbage.qmx").string();
	std::ofstream(garbage) << "garbage\n";
	std::string dumped = (dir / "cam.qmx").string();
	ASSERT_EQ(Run({ "dump", dumped }), 0);
	// A stream has no name to put in the header.
	std::string streamed = (dir / "streamed.qmx").string();
	std::ofstream(streamed, std::ios::binary) << "//Settings file : \r\n"
						  << ReadText(dumped).substr(20 + dumped.size());
	int closed[2];
	ASSERT_EQ(pipe(closed), 0);
	close(closed[0]);
	const struct {
		std::vector<std::string> args;
		std::string input; // the file on standard input
		int outFd;
		int status;
		std::string out;
		const char *err; // part of it
		const char *result;
		std::string sha256;
		int size;
	} cases[] = {
		{ { "dump", "-" },
		  "",
		  -1,
		  0,
		  ReadText(streamed),
		  "8 pages of the EEPROM written to standard output\n",
		  "read",
		  Sha256Sum(streamed),
		  6628 },
		{ { "dump", "-" },
		  "",
		  closed[1],
		  6,
		  "",
		  "The settings were not written to standard output: the write failed (Broken pipe).\n",
		  "file-not-written",
		  "",
		  0 },
		{ { "program", "-y", "-" },
		  golden,
		  -1,
		  0,
		  "8 pages of standard input written and verified\n",
		  "",
		  "verified",
		  Sha256Sum(golden),
		  6298 },
		{ { "verify", "-" },
		  changed,
		  -1,
		  5,
		  "",
		  "EEPROM page 0 byte 0x00 is 0x5a, the file has 0x5b\n",
		  "mismatch",
		  Sha256Sum(changed),
		  6298 },
		{ { "program", "-" },
		  golden,
		  -1,
		  2,
		  "",
		  "which then cannot confirm: give --yes",
		  nullptr,
		  "",
		  0 },
		{ { "verify", "-" },
		  garbage,
		  -1,
		  3,
		  "",
		  "The settings file on standard input cannot be used: line 1: ",
		  "refused",
		  "233d4809807d21d1b24ae54639eede42f519dcbe35ca71d51bd051bca59c6a68",
		  8 },
	};
	size_t recorded = 0;
	for (const auto &c : cases) {
		std::vector<std::string> args = c.args;
		args.insert(args.begin(), { "--report", report });
		sim::ClearTrace();
		outFd = c.outFd;
		EXPECT_EQ(Run(args, {}, false, false, c.input.empty() ? "" : ReadText(c.input)), c.status)
			<< err.str();
		EXPECT_EQ(out.str(), c.out) << c.args[0];
		EXPECT_NE(err.str().find(c.err), std::string::npos) << err.str();
		EXPECT_EQ(sim::Trace().empty(), c.status == 2 || c.status == 3) << c.args[0];
		std::vector<json> records = Records(report);
		ASSERT_EQ(records.size(), recorded += c.result != nullptr);
		if (!c.result)
			continue;
		EXPECT_EQ(records.back()["result"], c.result);
		EXPECT_EQ(records.back()["file"], nullptr);
		EXPECT_EQ(records.back()["sha256"], c.sha256.empty() ? json() : json(c.sha256));
		EXPECT_EQ(records.back()["file_size"], c.size ? json(c.size) : json());
	}
	outFd = -1;
	close(closed[1]);
	EXPECT_EQ(sim::EepromByte(0), 0x5A);
	EXPECT_EQ(sim::EepromByte(2047), 0x5A);
}

// The fixture as an operator works it: before each look, camera 0 is put
// in ('+') or taken away ('-') by its sim-0.absent file, then the real
// probe looks; at the end of the script, Ctrl+C.
class Fixture final : public PresenceProbe
{
public:
	Fixture(fs::path absent, std::string script)
		: m_absent(std::move(absent)), m_script(std::move(script))
	{}
	Presence Look() override
	{
		if (m_next == m_script.size()) {
			raise(SIGINT);
			return {};
		}
		if (m_script[m_next++] == '+')
			fs::remove(m_absent);
		else
			std::ofstream(m_absent).put('\n');
		return m_real.Look();
	}

private:
	EepromProbe m_real;
	fs::path m_absent;
	std::string m_script;
	size_t m_next = 0;
};

// A whole station session on the simulator: a bounce that is no camera,
// PASS, removal, a camera that does not keep a byte and its retest, a
// unit that passed refused, Ctrl+C; then a second session whose record
// cannot be written, which stops it.
TEST_F(ProductionTest, StationSessionOnTheSimulator)
{
	setenv("QXIIC_SIM_DIR", dir.c_str(), 1);
	setenv("TZ", "UTC", 1);
	tzset();
	Fixture fixture(dir / "sim-0.absent", "-+-+++"
					      "---"
					      "+-+++"
					      "---"
					      "+++"
					      "---");
	probe = &fixture;
	int cameras = 0;
	CameraHook secondStuck = [&cameras](const std::string &, const std::string &phase, int step) {
		if (phase == "write" && step == 0)
			cameras++;
		if (cameras == 2 && phase == "verify" && step == 0)
			sim::SetEepromByte(2 * 256 + 0x10, 0x00);
	};
	EXPECT_EQ(Run({ "program", "--repeat", "--yes", "--report", report, "--station", "bench-2",
			"--ask-unit", golden },
		      secondStuck, false, false,
		      "SN-1\n \t\r\n\t SN-1 \r\nSN-\xc0\xafx\n  SN-2\t\nSN-2\nSN-2\nSN-3\n"),
		  5);
	std::vector<json> records = Records(report);
	ASSERT_EQ(records.size(), 3u);
	// When each unit passed, on the station's clock.
	std::string sn1 = records[0]["time"].get<std::string>().substr(11, 8);
	std::string sn2 = records[2]["time"].get<std::string>().substr(11, 8);
	EXPECT_EQ(out.str(),
		  "station mode: writing pages 0-3,7 of " + golden +
			  "; each unit keeps its own trim and trim table, pages 4-6; a unit without a trim "
			  "gets the file's\n"
			  "unit of camera 1: waiting for camera 1...\n"
			  "PASS unit SN-1 cam 1 (0.4 s)\n"
			  "remove camera 1\n"
			  "unit of camera 2: no unit given; scan it again\n"
			  "unit of camera 2: unit SN-1 passed at this station at " +
			  sn1 +
			  "; scan the next one\n"
			  "unit of camera 2: the unit is not UTF-8 text (byte 4); scan it again\n"
			  "unit of camera 2: waiting for camera 2...\n"
			  "FAIL unit SN-2 cam 2 (0.4 s): page 2 byte 0x10 is 0x00, the file has 0x5a\n"
			  "remove camera 2\n"
			  "unit of camera 3: waiting for camera 3...\n"
			  "PASS unit SN-2 cam 3 (0.4 s)\n"
			  "remove camera 3\n"
			  "unit of camera 4: unit SN-2 passed at this station at " +
			  sn2 +
			  "; scan the next one\n"
			  "unit of camera 4: waiting for camera 4...\n"
			  "3 cameras: 2 passed, 1 failed\n");
	unsetenv("TZ");
	tzset();

	// The second session: its first record meets a full disk.
	std::string firstSession = ReadText(report);
	Fixture again(dir / "sim-0.absent", "+++");
	probe = &again;
	CameraHook diskFull = [&](const std::string &, const std::string &phase, int step) {
		if (phase == "verify" && step == 64) {
			// Room for a piece of the record only.
			rlimit limit{ firstSession.size() + 100, RLIM_INFINITY };
			setrlimit(RLIMIT_FSIZE, &limit);
		}
	};
	signal(SIGXFSZ, SIG_IGN);
	int status = Run(
		{ "program", "--repeat", "--yes", "--report", report, "--station", "bench-2", golden },
		diskFull);
	rlimit unlimited{ RLIM_INFINITY, RLIM_INFINITY };
	setrlimit(RLIMIT_FSIZE, &unlimited);
	signal(SIGXFSZ, SIG_DFL);
	EXPECT_EQ(status, 8);
	EXPECT_EQ(out.str(),
		  "station mode: writing pages 0-3,7 of " + golden +
			  "; each unit keeps its own trim and trim table, pages 4-6; a unit without a trim "
			  "gets the file's\n"
			  "waiting for camera 1...\n"
			  "UNRECORDED cam 1 (0.4 s): programmed but not recorded\n"
			  "the record of camera 1 was not kept (the disk took only part of the record); the "
			  "station stops\n"
			  "1 camera: 0 passed, 0 failed, 1 not recorded\n");
	EXPECT_EQ(ReadText(report), firstSession);

	records = Records(report);
	ASSERT_EQ(records.size(), 3u);
	const struct {
		int camera;
		const char *unit;
		const char *result;
		int status;
		json page;
	} expected[] = { { 1, "SN-1", "verified", 0, nullptr },
			 { 2, "SN-2", "mismatch", 5, 2 },
			 { 3, "SN-2", "verified", 0, nullptr } };
	for (size_t i = 0; i < records.size(); i++) {
		EXPECT_EQ(records[i]["camera"], expected[i].camera);
		EXPECT_EQ(records[i]["unit"], expected[i].unit);
		EXPECT_EQ(records[i]["sequence"], i + 1);
		EXPECT_EQ(records[i]["station"], "bench-2");
		EXPECT_EQ(records[i]["result"], expected[i].result);
		EXPECT_EQ(records[i]["exit_status"], expected[i].status);
		EXPECT_EQ(records[i]["failure_page"], expected[i].page);
		EXPECT_EQ(records[i]["bus"], "sim"); // QXIIC_BUS
		EXPECT_EQ(records[i]["bus_found"], "sim:0");
	}
}

// A station keeps a unit's own trim pages (4 to 6) when page 4 holds a
// trim, writes the golden file's into an erased unit, and writes them
// always with --pages all; the banner says which, --verbose the details.
TEST_F(ProductionTest, StationKeepsEachUnitsTrim)
{
	setenv("QXIIC_SIM_DIR", dir.c_str(), 1);
	const std::string keeps = "; each unit keeps its own trim and trim table, pages 4-6; a unit "
				  "without a trim gets the file's\n";
	const struct {
		std::uint8_t trim;         // page 4 byte 0 before
		const char *pages;         // --pages, when given
		int trimAfter, tableAfter; // page 4 byte 0, page 6 byte 0x20
		const char *written;
		std::string banner, seconds, details;
	} cases[] = {
		{ 0x10, nullptr, 0x10, 0x33, "[0,1,2,3,7]", "pages 0-3,7 of " + golden + keeps, "0.4",
		  "5 pages (0-3,7) of " + golden +
			  " written and verified; the unit's own trim (pages 4-6) kept" },
		{ 0xFF, nullptr, 0x5A, 0x5A, "[0,1,2,3,4,5,6,7]", "pages 0-3,7 of " + golden + keeps, "0.6",
		  "8 pages (0-7) of " + golden +
			  " written and verified; the unit had no trim: pages 4-6 from the file" },
		{ 0x10, "all", 0x5A, 0x5A, "[0,1,2,3,4,5,6,7]",
		  "pages 0-7 of " + golden +
			  "; pages 4-6, the camera's own trim and trim table, are overwritten\n",
		  "0.6", "8 pages of " + golden + " written and verified" },
	};
	for (const auto &c : cases) {
		UseFreshSimulatedCamera();
		sim::SetEepromByte(4 * 256, c.trim);
		sim::SetEepromByte(6 * 256 + 0x20, 0x33);
		Fixture fixture(dir / "sim-0.absent", "+++---");
		probe = &fixture;
		std::remove(report.c_str());
		std::vector<std::string> args = { "program",   "--repeat", "--yes",
						  "--verbose", "--report", report };
		if (c.pages) {
			args.push_back("--pages");
			args.push_back(c.pages);
		}
		args.push_back(golden);
		EXPECT_EQ(Run(args), 0) << err.str();
		EXPECT_EQ(out.str(), "station mode: writing " + c.banner +
					     "waiting for camera 1...\n"
					     "PASS cam 1 (" +
					     c.seconds + " s)\n  " + c.details +
					     "\n"
					     "remove camera 1\n"
					     "1 camera: 1 passed, 0 failed\n");
		EXPECT_EQ(sim::EepromByte(4 * 256), c.trimAfter) << c.trim;
		EXPECT_EQ(sim::EepromByte(6 * 256 + 0x20), c.tableAfter) << c.trim;
		EXPECT_EQ(sim::EepromByte(3 * 256), 0x5A);
		EXPECT_EQ(Records(report)[0]["pages"].dump(), c.written);
	}
}

// A station reporting to the plant's database: with --require-database a
// server that is down refuses before any camera, and the name of a live
// session too; then a session in which the server hangs during camera 2
// (its processes stopped) and is back for camera 3, and one whose server
// is down at the start.
TEST_F(ProductionTest, StationReportsToTheDatabaseThroughAnOutage)
{
	ScratchPostgres server;
	ASSERT_EQ(server.Start(), "");
	ASSERT_EQ(server.CreateDatabase("plant"), "");
	ASSERT_EQ(server.Stop(), "");
	setenv("XDG_STATE_HOME", (dir / "state").c_str(), 1);
	std::vector<std::string> station = { "program",  "--repeat",          "--yes", "--station", "bench-4",
					     "--report", server.Url("plant"), golden };
	std::vector<std::string> required = station;
	required.insert(required.begin() + 1, "--require-database");
	sim::ClearTrace();
	EXPECT_EQ(Run(required), 6);
	EXPECT_TRUE(sim::Trace().empty());
	EXPECT_NE(err.str().find("; nothing was done to any camera\n"), std::string::npos) << err.str();
	// A server that answers no is no outage, even without --require-database.
	ASSERT_EQ(server.Start(), "");
	std::vector<std::string> nosuch = station;
	nosuch[6] = server.Url("nosuchdb");
	EXPECT_EQ(Run(nosuch), 6);
	EXPECT_TRUE(sim::Trace().empty());
	EXPECT_TRUE(
		err.str().ends_with("database \"nosuchdb\" does not exist; nothing was done to any camera\n"))
		<< err.str();
	ASSERT_EQ(server.Stop(), "");
	{
		plant::StationLock other;
		bool inUse = false;
		ASSERT_EQ(other.Take((dir / "state/velmora").string(), "bench-4", inUse), "");
		EXPECT_EQ(Run(station), 2);
		EXPECT_EQ(err.str(),
			  "velmora-eeprom: station bench-4 is in use by " + plant::SessionName() +
				  "; give each session its own --station; nothing was done to any camera\n");
		EXPECT_TRUE(sim::Trace().empty());
	}

	ASSERT_EQ(server.Start(), "");
	setenv("QXIIC_SIM_DIR", dir.c_str(), 1);
	Fixture fixture(dir / "sim-0.absent", "+++---+++---+++---");
	probe = &fixture;
	int cameras = 0;
	CameraHook outage = [&](const std::string &, const std::string &phase, int step) {
		if (phase != "write" || step != 0)
			return;
		std::string why;
		if (++cameras == 2)
			why = server.Pause();
		if (cameras == 3)
			why = server.Resume();
		EXPECT_EQ(why, "");
	};
	// Camera 3 comes while the server still hangs: the station never waited on it.
	EXPECT_EQ(Run(station, outage), 0);
	std::string where = "database plant on " + server.Folder() + " as velmora";
	EXPECT_EQ(PgRows(server.Conninfo("plant"), "SELECT sequence, camera, station, result, exit_status "
						   "FROM velmora_records ORDER BY ctid"),
		  "1|1|bench-4|verified|0\n"
		  "2|2|bench-4|verified|0\n"
		  "3|3|bench-4|verified|0");
	// A record committed just as the session ended may still stand in the
	// journal (it is skipped by its id when sent again): empty it first.
	EXPECT_EQ(Run({ "send-records" }), 0) << err.str();

	// Down at the start of a shift: the station works, and says what waits.
	ASSERT_EQ(server.Stop(), "");
	Fixture again(dir / "sim-0.absent", "+++---");
	probe = &again;
	// Ctrl+C ends it at once, however long the records may take otherwise.
	station.insert(station.begin() + 1, { "--send-wait", "3600" });
	EXPECT_EQ(Run(station, [](const std::string &, const std::string &, int) {}), 0);
	EXPECT_TRUE(err.str().starts_with("velmora-eeprom: " + where + " cannot be reached: ")) << err.str();
	EXPECT_NE(err.str().find("velmora-eeprom: 1 record waits in " +
				 (dir / "state/velmora/journal-").string()),
		  std::string::npos)
		<< err.str();
	EXPECT_TRUE(err.str().ends_with("; the next run or `velmora-eeprom send-records` sends them\n"))
		<< err.str();
	EXPECT_EQ(Run({ "send-records" }), 6); // while it waits
	ASSERT_EQ(server.Start(), "");
	EXPECT_EQ(Run({ "send-records" }), 0);
	EXPECT_EQ(out.str(), "station bench-4: 1 record sent to " + where + "\n");
	EXPECT_EQ(PgRows(server.Conninfo("plant"), "SELECT max(sequence) FROM velmora_records"), "4");
	// The owner naming the database hears what became of its table.
	EXPECT_EQ(Run({ "send-records", server.Url("plant") }), 0);
	EXPECT_EQ(out.str(),
		  where +
			  ": the records table is at schema version 4\nno journal on this computer "
			  "holds records for " +
			  where + "\n");
	unsetenv("XDG_STATE_HOME");
}

// A report file removed while the station runs: the path is opened again,
// said once, and no record goes where nobody can read it.
TEST_F(ProductionTest, StationFollowsAReportFileRemovedMidSession)
{
	setenv("QXIIC_SIM_DIR", dir.c_str(), 1);
	Fixture fixture(dir / "sim-0.absent", "+++---+++---+++---");
	probe = &fixture;
	int cameras = 0;
	CameraHook tidy = [&](const std::string &, const std::string &phase, int step) {
		if (phase == "write" && step == 0 && ++cameras == 2)
			fs::remove(report);
	};
	EXPECT_EQ(Run({ "program", "--repeat", "--yes", "--report", report, "--station", "bench-2", golden },
		      tidy),
		  0);
	EXPECT_EQ(err.str(), "velmora-eeprom: the report " + report +
				     " was removed while the station ran; records go on in " + report +
				     " as it is now\n");
	std::vector<json> records = Records(report);
	ASSERT_EQ(records.size(), 2u);
	EXPECT_EQ(records[0]["camera"], 2);
	EXPECT_EQ(records[0]["sequence"], 2);
	EXPECT_EQ(records[1]["camera"], 3);
}

// A report that can take no more records mid-session stops the station
// before the next camera is touched, with the reason.
TEST_F(ProductionTest, StationStopsBeforeACameraWhoseRecordCouldNotBeKept)
{
	setenv("QXIIC_SIM_DIR", dir.c_str(), 1);
	// While camera 1 is taken away, a folder takes the report's place.
	class Replacing final : public PresenceProbe
	{
	public:
		Replacing(PresenceProbe &inner, std::string report) : m_inner(inner), m_report(report) {}
		Presence Look() override
		{
			if (++m_looks == 4) {
				fs::remove(m_report);
				fs::create_directory(m_report);
			}
			return m_inner.Look();
		}

	private:
		PresenceProbe &m_inner;
		std::string m_report;
		int m_looks = 0;
	};
	Fixture fixture(dir / "sim-0.absent", "+++---+++---");
	Replacing replacing(fixture, report);
	probe = &replacing;
	int cameras = 0;
	CameraHook count = [&](const std::string &, const std::string &phase, int step) {
		cameras += phase == "write" && step == 0;
	};
	EXPECT_EQ(Run({ "program", "--repeat", "--yes", "--report", report, "--station", "bench-2", golden },
		      count),
		  6);
	EXPECT_EQ(cameras, 1);
	EXPECT_EQ(out.str(),
		  "station mode: writing pages 0-3,7 of " + golden +
			  "; each unit keeps its own trim and trim table, pages 4-6; a unit without "
			  "a trim gets the file's\n"
			  "waiting for camera 1...\n"
			  "PASS cam 1 (0.4 s)\n"
			  "remove camera 1\n"
			  "records cannot be kept (it was replaced, and the report " +
			  report +
			  " cannot take records: Is a directory); the station stops\n"
			  "1 camera: 1 passed, 0 failed\n");
}

// Present or absent as scripted, or the bus unopenable for a reason; at
// the end of the script, Ctrl+C.
class ScriptedProbe final : public PresenceProbe
{
public:
	explicit ScriptedProbe(std::vector<Presence> script) : m_script(std::move(script)) {}
	Presence Look() override
	{
		if (m_next == m_script.size()) {
			raise(SIGINT);
			return m_script.back();
		}
		return m_script[m_next++];
	}
	size_t Looks() const { return m_next; }

private:
	std::vector<Presence> m_script;
	size_t m_next = 0;
};

// Standard output that notes how many records the report held when the
// station said its verdict.
class VerdictWitness final : public std::stringbuf
{
public:
	explicit VerdictWitness(std::string report) : m_report(std::move(report)) {}
	std::vector<size_t> recordsAtVerdict;

protected:
	int sync() override
	{
		std::string text = str();
		if (text.size() > m_seen) {
			for (size_t at = text.find("PASS cam", m_seen); at != std::string::npos;
			     at = text.find("PASS cam", at + 1))
				recordsAtVerdict.push_back(Records(m_report).size());
			m_seen = text.size();
		}
		return 0;
	}

private:
	std::string m_report;
	size_t m_seen = 0;
};

TEST_F(ProductionTest, StationKeepsTheRecordBeforeItSaysTheVerdict)
{
	setenv("QXIIC_SIM_DIR", dir.c_str(), 1);
	Fixture fixture(dir / "sim-0.absent", "+++---+++---");
	VerdictWitness witness(report);
	std::ostream verdicts(&witness);
	std::istringstream in;
	ToolEnvironment env{ in, verdicts, err, false, false, clock, 80, -1, -1 };
	LineSeams seams;
	seams.probe = &fixture;
	EXPECT_EQ(RunTool({ "program", "--repeat", "--yes", "--report", report, "--station", "bench-2",
			    golden },
			  env, seams),
		  0);
	EXPECT_EQ(witness.recordsAtVerdict, (std::vector<size_t>{ 1, 2 }));
}

// Three looks in a row must agree, a look that disagrees starts the count
// again; the session's status is its worst camera's, not its last.
TEST_F(ProductionTest, StationCountsAgreeingLooksAfreshAndEndsWithTheWorst)
{
	const Presence here{ true, "" }, gone{ false, "" };
	ScriptedProbe script({ gone, here, here, gone, here, here, here, // camera 1 after look 7
			       gone, gone, here, gone, gone, gone,       // removed
			       here, here, here, gone, gone, gone });    // camera 2
	probe = &script;
	std::vector<size_t> startedAfter;
	CameraHook firstFails = [&](const std::string &, const std::string &phase, int step) {
		if (phase == "write" && step == 0)
			startedAfter.push_back(script.Looks());
		if (startedAfter.size() == 1 && phase == "verify" && step == 0)
			sim::SetEepromByte(2 * 256 + 0x10, 0x00);
	};
	EXPECT_EQ(Run({ "program", "--repeat", "--yes", golden }, firstFails), 5);
	EXPECT_EQ(startedAfter, (std::vector<size_t>{ 7, 16 }));
	EXPECT_NE(out.str().find("2 cameras: 1 passed, 1 failed\n"), std::string::npos) << out.str();
}

// A bus that cannot be opened is said once per reason and waited on; Ctrl+C
// while it stays so ends with the bus-failure status.
TEST_F(ProductionTest, StationWaitsOnABusThatCannotBeOpened)
{
	const Presence denied{ false, "/dev/i2c-5: Permission denied" };
	const Presence missing{ false, "/dev/i2c-5: No such file or directory" };
	const Presence empty{ false, "" };
	const struct {
		std::vector<Presence> script;
		int status;
		const char *out;
	} cases[] = {
		{ { denied, denied, denied, missing },
		  4,
		  "waiting for camera 1...\n"
		  "the bus cannot be opened: /dev/i2c-5: Permission denied; waiting\n"
		  "the bus cannot be opened: /dev/i2c-5: No such file or directory; waiting\n"
		  "0 cameras: 0 passed, 0 failed\n" },
		{ { missing, empty, empty },
		  0,
		  "waiting for camera 1...\n"
		  "the bus cannot be opened: /dev/i2c-5: No such file or directory; waiting\n"
		  "the bus is open again\n"
		  "0 cameras: 0 passed, 0 failed\n" },
	};
	for (const auto &c : cases) {
		ScriptedProbe script(c.script);
		probe = &script;
		EXPECT_EQ(Run({ "program", "--repeat", "--yes", "--pages", "0-3", golden }), c.status);
		EXPECT_EQ(out.str(), "station mode: writing pages 0-3 of " + golden +
					     "; pages 4-7 keep what the camera has\n" + c.out);
	}
}

// A camera is there when its EEPROM gives its first byte; its absent file
// takes it away and gives it back with what it held.
TEST_F(ProductionTest, EepromProbeReadsOneByte)
{
	EepromProbe eeprom;
	sim::ClearTrace();
	EXPECT_TRUE(eeprom.Look().answers);
	std::vector<sim::TraceEntry> trace = sim::Trace();
	ASSERT_EQ(trace.size(), 3u);
	EXPECT_EQ(trace[1].call, sim::Call::ReceiveSub);
	EXPECT_EQ(trace[1].device, 0xA0);
	EXPECT_EQ(trace[1].subAddress, 0);
	EXPECT_EQ(trace[1].count, 1);
	sim::SetPlugged(false);
	EXPECT_EQ(eeprom.Look().answers, false);
	EXPECT_EQ(eeprom.Look().unopenable, "") << "the bus opened; the camera is away";
	sim::SetPlugged(true);
	setenv("QXIIC_BUS", "none", 1);
	EXPECT_EQ(eeprom.Look().unopenable, "no bus was chosen (none)");
	setenv("QXIIC_BUS", "sim", 1);

	setenv("QXIIC_SIM_DIR", dir.c_str(), 1);
	std::ofstream(dir / "sim-0.absent") << "\n";
	EXPECT_EQ(eeprom.Look().answers, false);
	EXPECT_EQ(eeprom.Look().unopenable, "");
	fs::remove(dir / "sim-0.absent");
	EXPECT_EQ(eeprom.Look().answers, true);
}

// Ctrl+C lets the block on the wire finish, then nothing more is written.
TEST_F(ProductionTest, InterruptedProgramNamesTheBlockReached)
{
	std::vector<std::uint8_t> factory;
	for (int a = 0; a < 2048; a++)
		factory.push_back(sim::EepromByte(a));
	sim::ClearTrace();
	EXPECT_EQ(Run({ "program", "--yes", "--report", report, golden }, CtrlCAfterStep(40)), 130);
	EXPECT_EQ(err.str(), "velmora-eeprom: interrupted before page 2 block 8 (byte 0x80): every block "
			     "before it is written, the rest is not; the camera must be programmed again\n");
	for (int a = 0; a < 2048; a++)
		ASSERT_EQ(sim::EepromByte(a), a < 2 * 256 + 0x80 ? 0x5A : factory[a]) << a;
	int written = 0;
	for (const sim::TraceEntry &e : sim::Trace())
		written += e.call == sim::Call::SendSub && e.status == 0;
	EXPECT_EQ(written, 40);
	std::vector<json> records = Records(report);
	ASSERT_EQ(records.size(), 1u);
	EXPECT_EQ(records[0]["result"], "interrupted");
	EXPECT_EQ(records[0]["exit_status"], 130);
}

TEST_F(ProductionTest, InterruptedDumpLeavesNoFile)
{
	std::string cam = (dir / "cam.qmx").string();
	EXPECT_EQ(Run({ "dump", cam }, CtrlCAfterStep(40)), 130);
	EXPECT_EQ(err.str(),
		  "velmora-eeprom: interrupted before page 2 block 8 (byte 0x80); no file was written\n");
	EXPECT_EQ(std::distance(fs::directory_iterator(dir), {}), 1); // golden.qmx alone
}

} // namespace

int RunTestCameraProcess(const std::vector<std::string> &args)
{
	sim::UseManualClock(true);
	SimToolClock clock;
	std::istringstream in;
	std::ostringstream out;
	std::ostringstream err;
	ToolEnvironment env{ in, out, err, false, false, clock };
	LineSeams seams;
	seams.frameWait = [](std::chrono::steady_clock::time_point) {}; // --frame-check: no real pauses
	// A settings file replaced after the parent checked it: a whole other
	// file, every byte 0x11.
	if (const char *replaced = std::getenv("VELMORA_TEST_REPLACE_FILE")) {
		std::string text;
		for (int i = 0; i < 2048; i++)
			text += i % 16 == 15 ? "11\r\n" : "11 ";
		std::ofstream(replaced, std::ios::binary) << text;
	}
	const char *hook = std::getenv("VELMORA_TEST_CAMERA_HOOK");
	if (hook && CameraProcessHooks().contains(hook))
		seams.runner = HookedRunner(CameraProcessHooks().at(hook), clock);
	return RunTool(args, env, seams);
}
