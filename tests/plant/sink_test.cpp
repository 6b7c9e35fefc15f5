// The station's side of the database: Open() before any camera, one row
// per record, the spool while the server is away, many stations at once.
#include "PgSink.h"
#include "plant_server.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

struct SpoolFolder {
	std::string path;
	SpoolFolder()
	{
		char name[] = "/tmp/velmora-spool-XXXXXX";
		path = mkdtemp(name);
	}
	~SpoolFolder() { fs::remove_all(path); }
};

std::string Count(const std::string &conninfo)
{
	return Query(conninfo,
		     "SELECT count(*) || ' rows, ' || count(DISTINCT id) || ' ids' FROM velmora_records");
}

TEST(Sink, RowHoldsEveryFieldTyped)
{
	std::string db = NewDatabase();
	SpoolFolder spool;
	plant::PgSink sink(Server().Url(db), spool.path);
	std::vector<std::string> notices;
	ASSERT_EQ(sink.Open(notices), "");
	plant::Record r = MakeRecord("line-2", "SN-0042", "2026-12-07T13:48:45Z", "mismatch");
	r.operatorName = "Ines";
	r.sequence = 17;
	r.camera = 3;
	r.adapter = "CP2112";
	r.adapterStatus = -3;
	r.adapterStatusName = "QXIIC_ERR_NACK";
	r.fileSize = 2048;
	r.pages = { 0, 1, 2, 3 };
	r.failurePage = 2;
	r.failureBlock = 5;
	r.failureByte = 80;
	r.failureDirection = "read";
	r.firstDifference = plant::Difference{ 2, 80, 0x12, 0x34 };
	r.message = "page 2 byte 80: 0x12, expected 0x34";
	r.durationMs = 812.5;
	EXPECT_EQ(sink.Store(r).how, plant::Stored::Inserted);
	EXPECT_EQ(sink.Store(r).how, plant::Stored::Inserted); // sent again: kept once

	std::string conninfo = Server().Conninfo(db);
	EXPECT_EQ(
		Query(conninfo,
		      "SELECT concat_ws('|', id, time AT TIME ZONE 'UTC', version, station, operator, unit, "
		      "sequence, host, command, camera, bus, bus_found, adapter, adapter_status, "
		      "adapter_status_name, file, sha256, file_size, pages, result, exit_status, failure_page, "
		      "failure_block, failure_byte, failure_direction, message, duration_ms, "
		      "pg_typeof(pages), pg_typeof(time), record->'first_difference'->>'found') "
		      "FROM velmora_records"),
		r.id + "|2026-12-07 13:48:45|5.4|line-2|Ines|SN-0042|17|line-2|program|3|sim:0|sim:0|CP2112|-3|"
		       "QXIIC_ERR_NACK|/srv/golden/kl310-a.qmx|aa11|2048|{0,1,2,3}|mismatch|5|2|5|80|read|"
		       "page 2 byte 80: 0x12, expected 0x34|812.5|integer[]|timestamp with time zone|18");
	EXPECT_EQ(
		Query(conninfo, "SELECT record = '" + plant::RecordLine(r) + "'::jsonb FROM velmora_records"),
		"t");
	EXPECT_EQ(Count(conninfo), "1 rows, 1 ids");
	EXPECT_FALSE(fs::exists(sink.SpoolPath()));
	std::string why;
	EXPECT_EQ(sink.LastSequence("line-2", why), 17);
	EXPECT_EQ(sink.LastSequence("line-9", why), std::nullopt);
}

TEST(Sink, OpenRefusesBeforeAnyCamera)
{
	std::string db = NewDatabase();
	SpoolFolder spool;
	std::vector<std::string> notices;

	// No server behind the socket.
	plant::PgSink nobody("postgresql://velmora@/" + db + "?host=" + spool.path, spool.path);
	EXPECT_NE(nobody.Open(notices).find("database " + db + " on " + spool.path + " as velmora: "),
		  std::string::npos);

	// A password on the command line, never repeated.
	for (const char *target : { "postgresql://velmora:s3cret@db.plant/velmora",
				    "host=db.plant password=s3cret dbname=velmora" }) {
		std::string why = plant::PgSink(target, spool.path).Open(notices);
		EXPECT_NE(why.find("~/.pgpass"), std::string::npos) << why;
		EXPECT_EQ(why.find("s3cret"), std::string::npos) << why;
	}

	// A table of another schema version.
	ASSERT_EQ(plant::PgSink(Server().Conninfo(db), spool.path).Open(notices), "");
	Query(Server().Conninfo(db), "UPDATE velmora_schema SET version = 2 RETURNING version");
	EXPECT_EQ(
		plant::PgSink(Server().Conninfo(db), spool.path).Open(notices),
		"database " + db + " on " + Server().Folder() +
			" as velmora: its records table has schema version 2; this program writes and reads "
			"version 1");
	EXPECT_TRUE(notices.empty());
}

TEST(Sink, ServerStoppedMidRunSpoolsThenSendsEachOnce)
{
	std::string db = NewDatabase(), conninfo = Server().Conninfo(db);
	SpoolFolder spool;
	std::vector<plant::Record> records;
	for (int i = 1; i <= 6; i++) {
		records.push_back(MakeRecord("line-1", nullptr, "2026-12-07T08:00:00Z", "verified"));
		records.back().sequence = i;
	}
	{
		plant::PgSink sink(Server().Url(db), spool.path);
		std::vector<std::string> notices;
		ASSERT_EQ(sink.Open(notices), "");
		EXPECT_EQ(sink.Store(records[0]).how, plant::Stored::Inserted);
		ASSERT_EQ(Server().Stop(), "");
		plant::StoreResult second = sink.Store(records[1]);
		EXPECT_EQ(second.how, plant::Stored::Spooled);
		EXPECT_NE(second.notice.find("records go to " + sink.SpoolPath()), std::string::npos)
			<< second.notice;
		plant::StoreResult third = sink.Store(records[2]);
		EXPECT_EQ(third.how, plant::Stored::Spooled);
		EXPECT_EQ(third.notice, ""); // said once
		std::string why;
		EXPECT_EQ(sink.LastSequence("line-1", why), std::nullopt); // no database: not guessed
		ASSERT_EQ(Server().Start(), "");
		// Back in the same run: the spool goes first, then the record.
		plant::StoreResult fourth = sink.Store(records[3]);
		EXPECT_EQ(fourth.how, plant::Stored::Inserted);
		EXPECT_EQ(fourth.notice, "2 spooled records sent to database " + db + " on " +
						 Server().Folder() + " as velmora");
		ASSERT_EQ(Server().Stop(), "");
		EXPECT_EQ(sink.Store(records[4]).how, plant::Stored::Spooled);
		EXPECT_EQ(sink.Store(records[5]).how, plant::Stored::Spooled);
		ASSERT_EQ(Server().Start(), "");
		// A crash between insert and spool rewrite: a record sent is still in the spool.
		std::ofstream(sink.SpoolPath(), std::ios::app) << plant::RecordLine(records[0]);
	}
	plant::PgSink next(Server().Url(db), spool.path);
	std::vector<std::string> notices;
	ASSERT_EQ(next.Open(notices), "");
	EXPECT_EQ(notices, std::vector<std::string>{ "3 spooled records sent to database " + db + " on " +
						     Server().Folder() + " as velmora" });
	EXPECT_FALSE(fs::exists(next.SpoolPath()));
	EXPECT_EQ(Query(conninfo,
			"SELECT string_agg(sequence::text, ',' ORDER BY sequence) FROM velmora_records"),
		  "1,2,3,4,5,6");
	EXPECT_EQ(
		Query(conninfo, "SELECT string_agg(sequence::text, ',' ORDER BY ctid) FROM velmora_records"),
		"1,2,3,4,5,6"); // in the order they were made
	notices.clear();
	ASSERT_EQ(plant::PgSink(Server().Url(db), spool.path).Open(notices), "");
	EXPECT_TRUE(notices.empty());
	EXPECT_EQ(Count(conninfo), "6 rows, 6 ids");
}

TEST(Sink, StationRoleThatMayOnlyInsertAndSelect)
{
	// As the README sets a plant up: the owner makes the table, stations add and read.
	std::string db = NewDatabase(), owner = Server().Conninfo(db);
	SpoolFolder spool;
	std::string station = owner + " user=station_" + db;
	Query(owner, "CREATE ROLE station_" + db + " LOGIN; SELECT 1");
	std::vector<std::string> notices;
	EXPECT_NE(plant::PgSink(station, spool.path).Open(notices).find("cannot create the records table"),
		  std::string::npos);
	ASSERT_EQ(plant::PgSink(owner, spool.path).Open(notices), "");
	Query(owner, "GRANT SELECT, INSERT ON velmora_records TO station_" + db +
			     "; GRANT SELECT ON velmora_schema TO station_" + db + "; SELECT 1");
	plant::PgSink sink(station, spool.path);
	ASSERT_EQ(sink.Open(notices), "");
	plant::Record r = MakeRecord("line-1", "SN-1", "2026-12-07T08:00:00Z", "verified");
	EXPECT_EQ(sink.Store(r).how, plant::Stored::Inserted);
	EXPECT_EQ(sink.Store(r).how, plant::Stored::Inserted); // a repeat needs no UPDATE privilege
	EXPECT_EQ(Count(owner), "1 rows, 1 ids");
}

TEST(Spool, SendingHoldsOffOtherStationsAppends)
{
	SpoolFolder folder;
	plant::Spool spool(folder.path + "/spool-test.jsonl");
	ASSERT_EQ(spool.Append("{\"n\":1}\n"), "");
	ASSERT_EQ(spool.Append("{\"n\":2}\n"), "");
	std::vector<std::string> sent;
	int othersMayLock = -1;
	plant::Spool::Sent result = spool.Send([&](const std::string &json, std::string &why) {
		// What another station's Append would take: not while the spool is being sent.
		int fd = open((spool.Path() + ".lock").c_str(), O_RDONLY | O_CLOEXEC);
		othersMayLock = flock(fd, LOCK_SH | LOCK_NB) == 0;
		close(fd);
		sent.push_back(json);
		why = "server gone";
		return sent.size() == 1 ? plant::Insertion::Inserted : plant::Insertion::Transient;
	});
	EXPECT_EQ(othersMayLock, 0);
	EXPECT_EQ(sent, (std::vector<std::string>{ "{\"n\":1}", "{\"n\":2}" }));
	EXPECT_EQ(result.inserted, 1);
	EXPECT_EQ(result.left, 1);
	EXPECT_EQ(result.error, "server gone");
	std::string why;
	EXPECT_EQ(spool.Lines(why), std::vector<std::string>{ "{\"n\":2}" }); // the rest, kept in order

	// A piece of a line a full disk left: the next record still has a line of its own.
	std::ofstream(spool.Path(), std::ios::app) << "{\"n\":3,\"time";
	ASSERT_EQ(spool.Append("{\"n\":4}\n"), "");
	EXPECT_EQ(spool.Lines(why),
		  (std::vector<std::string>{ "{\"n\":2}", "{\"n\":3,\"time", "{\"n\":4}" }));
}

TEST(Sink, SpoolFolderMadePrivate)
{
	SpoolFolder home;
	setenv("XDG_STATE_HOME", (home.path + "/state").c_str(), 1);
	std::string why;
	EXPECT_EQ(plant::SpoolDirectory(why), home.path + "/state/velmora");
	for (const char *folder : { "/state", "/state/velmora" }) {
		struct stat st {
		};
		ASSERT_EQ(stat((home.path + folder).c_str(), &st), 0);
		EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
	}
	std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "/";
	setenv("XDG_STATE_HOME", "relative/state", 1); // ignored, as XDG says
	setenv("HOME", home.path.c_str(), 1);
	EXPECT_EQ(plant::SpoolDirectory(why), home.path + "/.local/state/velmora");
	unsetenv("XDG_STATE_HOME");
	setenv("HOME", oldHome.c_str(), 1);
}

TEST(Sink, EightStationsAtOnceLoseNoneAndDuplicateNone)
{
	std::string db = NewDatabase(), conninfo = Server().Conninfo(db);
	SpoolFolder spool;
	const int kStations = 8, kRecords = 40;
	std::vector<pid_t> children;
	for (int s = 1; s <= kStations; s++) {
		pid_t pid = fork();
		ASSERT_GE(pid, 0);
		if (pid == 0) {
			// A station of its own: Open(), then one record per camera.
			plant::PgSink sink(Server().Url(db), spool.path);
			std::vector<std::string> notices;
			if (!sink.Open(notices).empty())
				_exit(1);
			std::string station = "line-" + std::to_string(s), why;
			for (int i = 0; i < kRecords; i++) {
				plant::Record r = MakeRecord(station, nullptr, "2026-12-07T08:00:00Z",
							     "verified");
				r.sequence = sink.LastSequence(station, why).value_or(0) + 1;
				if (sink.Store(r).how != plant::Stored::Inserted)
					_exit(2);
			}
			_exit(0);
		}
		children.push_back(pid);
	}
	for (pid_t pid : children) {
		int status = 0;
		waitpid(pid, &status, 0);
		EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
	}
	EXPECT_EQ(Count(conninfo), "320 rows, 320 ids");
	EXPECT_EQ(Query(conninfo,
			"SELECT count(*) FROM (SELECT station FROM velmora_records GROUP BY station "
			"HAVING min(sequence) = 1 AND max(sequence) = 40 AND "
			"count(DISTINCT sequence) = 40) AS whole"),
		  "8");
}

} // namespace

// libpq's messages, as it writes them, in the one line a notice shows.
TEST(Sink, LibpqMessagesInOneLine)
{
	const struct {
		const char *message;
		const char *line;
	} cases[] = {
		{ "server closed the connection unexpectedly\n\tThis probably means the server terminated "
		  "abnormally\n\tbefore or while processing the request.\n",
		  "server closed the connection unexpectedly; This probably means the server terminated "
		  "abnormally before or while processing the request" },
		{ "connection to server on socket \"/run/pg/.s.PGSQL.5432\" failed: No such file or "
		  "directory\n\tIs the server running locally and accepting connections on that socket?\n",
		  "connection to server on socket \"/run/pg/.s.PGSQL.5432\" failed: No such file or directory; "
		  "Is the server running locally and accepting connections on that socket?" },
		{ "ERROR:  permission denied for table velmora_records\nFATAL:  terminating connection\n",
		  "ERROR:  permission denied for table velmora_records; FATAL:  terminating connection" },
		{ "", "no reason given" },
	};
	for (const auto &c : cases)
		EXPECT_EQ(plant::OneLine(c.message), c.line);
}
