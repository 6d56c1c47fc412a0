#include "records/queries.h"

#include <soci/soci.h>

#include <iterator>
#include <unordered_map>
#include <utility>

#include "check_report/check_numbers.h"
#include "check_report/report_json.h"
#include "records/check_identity.h"
#include "records/stored_report.h"

namespace records {
namespace {

// Bound values of a filter, alive as long as the statement that uses them.
struct FilterValues {
  std::string serial, station, verdict;
  long long since = 0, until = 0, limit = 0;
  // Where an export of the newest N starts: its oldest check.
  long long start_us = 0, start_again = 0, start_id = 0;
};

// Whether a check's card was simulated, 1 or 0: a column since schema
// version 3, the program's name before.
std::string SimulatedColumn(const Store& store) {
  return store.version() >= 3 ? "c.simulated"
                              : "(CASE WHEN c.program = 'aiocheck-sim' THEN 1 ELSE 0 END)";
}

// " WHERE ..." for the filter, binding its values to st.
std::string Where(const Store& store, const ListFilter& f, FilterValues& v, soci::statement& st) {
  std::string where;
  const auto add = [&](const char* condition) {
    where += where.empty() ? " WHERE " : " AND ";
    where += condition;
  };
  if (f.serial) {
    v.serial = *f.serial;
    add("c.serial = :serial");
    st.exchange(soci::use(v.serial));
  }
  if (f.station) {
    v.station = *f.station;
    add("c.station = :station");
    st.exchange(soci::use(v.station));
  }
  if (f.verdict) {
    v.verdict = *f.verdict;
    add("c.verdict = :verdict");
    st.exchange(soci::use(v.verdict));
  }
  if (f.since_us) {
    v.since = *f.since_us;
    add("c.started_us >= :since");
    st.exchange(soci::use(v.since));
  }
  if (f.until_us) {
    v.until = *f.until_us;
    add("c.started_us <= :until");
    st.exchange(soci::use(v.until));
  }
  if (f.simulated) {
    // A fixed value, no outside text: written into the statement.
    const std::string condition = SimulatedColumn(store) + (*f.simulated ? " = 1" : " = 0");
    where += where.empty() ? " WHERE " : " AND ";
    where += condition;
  }
  return where;
}

std::string Limit(const ListFilter& f, FilterValues& v, soci::statement& st) {
  if (!f.limit) return "";
  v.limit = *f.limit;
  st.exchange(soci::use(v.limit));
  return " LIMIT :limit";
}

// The columns of a summary and their receiving values.
std::string SummaryColumns(const Store& store) {
  return std::string(
             "c.id, c.started_us, c.started, c.ended, c.station, c.operator, c.program,"
             " c.version, c.range_name, c.serial, c.address, c.stored_address, c.verdict,"
             " c.failing, ") +
         (store.version() >= 3
              ? "c.check_uuid, c.simulated, c.stored_by, c.stored_us, c.imported_from,"
                " c.spooled_by, c.work_order, c.customer, c.note, c.complete, c.not_complete,"
                " c.marginal, c.redacted_by, c.redacted_us"
              : "CAST(NULL AS TEXT), " + SimulatedColumn(store) +
                    ", CAST(NULL AS TEXT), CAST(NULL AS BIGINT), CAST(NULL AS TEXT),"
                    " CAST(NULL AS TEXT), CAST(NULL AS TEXT), CAST(NULL AS TEXT),"
                    " CAST(NULL AS TEXT), CAST(NULL AS INTEGER), CAST(NULL AS TEXT),"
                    " CAST(NULL AS INTEGER), CAST(NULL AS TEXT), CAST(NULL AS BIGINT)");
}

struct SummaryInto {
  long long id = 0, started_us = 0, address = 0, stored = 0;
  std::string started, ended, station, operator_name, program, version, range, serial, verdict,
      failing;
  soci::indicator i_ended, i_operator, i_program, i_version, i_range, i_serial, i_address, i_stored;
  std::string check_id, stored_by, imported_from, spooled_by;
  int simulated = 0;
  long long stored_us = 0;
  soci::indicator i_check_id, i_simulated, i_stored_by, i_stored_us, i_imported, i_spooled;
  std::string order, customer, note, not_complete, redacted_by;
  int complete = 0, marginal = 0;
  long long redacted_us = 0;
  soci::indicator i_order, i_customer, i_note, i_complete, i_not_complete, i_marginal,
      i_redacted_by, i_redacted_us;

  void Bind(soci::statement& st) {
    st.exchange(soci::into(id));
    st.exchange(soci::into(started_us));
    st.exchange(soci::into(started));
    st.exchange(soci::into(ended, i_ended));
    st.exchange(soci::into(station));
    st.exchange(soci::into(operator_name, i_operator));
    st.exchange(soci::into(program, i_program));
    st.exchange(soci::into(version, i_version));
    st.exchange(soci::into(range, i_range));
    st.exchange(soci::into(serial, i_serial));
    st.exchange(soci::into(address, i_address));
    st.exchange(soci::into(stored, i_stored));
    st.exchange(soci::into(verdict));
    st.exchange(soci::into(failing));
    st.exchange(soci::into(check_id, i_check_id));
    st.exchange(soci::into(simulated, i_simulated));
    st.exchange(soci::into(stored_by, i_stored_by));
    st.exchange(soci::into(stored_us, i_stored_us));
    st.exchange(soci::into(imported_from, i_imported));
    st.exchange(soci::into(spooled_by, i_spooled));
    st.exchange(soci::into(order, i_order));
    st.exchange(soci::into(customer, i_customer));
    st.exchange(soci::into(note, i_note));
    st.exchange(soci::into(complete, i_complete));
    st.exchange(soci::into(not_complete, i_not_complete));
    st.exchange(soci::into(marginal, i_marginal));
    st.exchange(soci::into(redacted_by, i_redacted_by));
    st.exchange(soci::into(redacted_us, i_redacted_us));
  }

  CheckSummary Take() const {
    const auto text = [](const std::string& value, soci::indicator ind) {
      return ind == soci::i_ok ? value : std::string();
    };
    CheckSummary s;
    s.id = id;
    s.started_us = started_us;
    s.started = started;
    s.ended = text(ended, i_ended);
    s.station = station;
    s.operator_name = text(operator_name, i_operator);
    s.program = text(program, i_program);
    s.version = text(version, i_version);
    s.range = text(range, i_range);
    if (i_serial == soci::i_ok) s.serial = serial;
    if (i_address == soci::i_ok) s.address = address;
    if (i_stored == soci::i_ok) s.stored_address = stored;
    s.verdict = verdict;
    s.failing = failing;
    const auto optional = [](const std::string& value, soci::indicator ind) {
      return ind == soci::i_ok ? std::optional<std::string>(value) : std::nullopt;
    };
    s.check_id = optional(check_id, i_check_id);
    s.simulated = i_simulated == soci::i_ok && simulated != 0;
    s.stored_by = optional(stored_by, i_stored_by);
    if (i_stored_us == soci::i_ok) s.stored_us = stored_us;
    s.imported_from = optional(imported_from, i_imported);
    s.spooled_by = optional(spooled_by, i_spooled);
    s.terms.order = optional(order, i_order);
    s.terms.customer = optional(customer, i_customer);
    s.terms.note = optional(note, i_note);
    if (i_complete == soci::i_ok) s.terms.complete = complete != 0;
    s.terms.not_complete = optional(not_complete, i_not_complete);
    if (i_marginal == soci::i_ok) s.terms.marginal = marginal;
    s.redacted_by = optional(redacted_by, i_redacted_by);
    if (i_redacted_us == soci::i_ok) s.redacted_us = redacted_us;
    return s;
  }
};

// The figures of a history row: the trend figures' values, limits and
// acceptance, as their checks' items hold them (check 4's item t, check 6's
// item k), the conversion time and whether the acceptance is the limits as
// given. A store older than version 3 keeps no acceptance: its limits
// stand in, marked so.
struct FigureColumns {
  trend_figures::Figure figure;
  const char* value;
  const char* limit;
  const char* acceptance;
};
constexpr FigureColumns kTrendColumns[] = {
    {trend_figures::Figure::kOffset, "t.offset_codes", "t.offset_limit", "t.offset_acceptance"},
    {trend_figures::Figure::kGain, "t.gain_percent", "t.gain_limit", "t.gain_acceptance"},
    {trend_figures::Figure::kInl, "t.inl_codes", "t.inl_limit", "t.inl_acceptance"},
    {trend_figures::Figure::kDnl, "t.dnl_codes", "t.dnl_limit", "t.dnl_acceptance"},
    {trend_figures::Figure::kNoise, "t.noise_codes", "t.noise_limit", "t.noise_acceptance"},
    {trend_figures::Figure::kTimeDeviation, "k.deviation_percent", "k.time_limit_percent",
     "k.time_acceptance_percent"},
};
static_assert(std::size(kTrendColumns) == trend_figures::kFigureCount);

std::string FigureColumnList(const Store& store) {
  const bool kept = store.version() >= 3;
  std::string columns;
  for (const FigureColumns& c : kTrendColumns) {
    columns +=
        std::string(c.value) + ", " + c.limit + ", " + (kept ? c.acceptance : c.limit) + ", ";
  }
  return columns + "k.conversion_us, " +
         (kept ? "COALESCE(t.acceptance_nominal, k.acceptance_nominal)" : "1");
}
std::string FigureJoins() {
  return " LEFT JOIN check_items t ON t.check_id = c.id AND t.number = " +
         std::to_string(check_report::kDacTransfer.number) +
         " LEFT JOIN check_items k ON k.check_id = c.id AND k.number = " +
         std::to_string(check_report::kConversionTime.number);
}

struct FiguresInto {
  static constexpr size_t kCount = 3 * trend_figures::kFigureCount + 1;
  double value[kCount] = {};
  soci::indicator ind[kCount] = {};
  int nominal = 0;
  soci::indicator nominal_ind = soci::i_null;

  void Bind(soci::statement& st) {
    for (size_t i = 0; i < kCount; ++i) st.exchange(soci::into(value[i], ind[i]));
    st.exchange(soci::into(nominal, nominal_ind));
  }

  std::optional<double> At(size_t i) const {
    return ind[i] == soci::i_ok ? std::optional<double>(value[i]) : std::nullopt;
  }

  void Fill(HistoryRow& row) const {
    size_t i = 0;
    for (const FigureColumns& c : kTrendColumns) {
      trend_figures::At(row.value, c.figure) = At(i++);
      trend_figures::At(row.limit, c.figure) = At(i++);
      trend_figures::At(row.acceptance, c.figure) = At(i++);
    }
    row.conversion_us = At(i);
    row.acceptance_nominal = nominal_ind == soci::i_ok && nominal != 0;
  }
};

template <typename Body>
auto Reading(Body body) {
  try {
    return body();
  } catch (const StoreError&) {
    throw;
  } catch (const std::exception& error) {
    throw StoreError(Reason(error));
  }
}

// Runs st (prepared with query) and calls each after every row.
void Run(soci::statement& st, const std::string& query, const std::function<void()>& each) {
  st.alloc();
  st.prepare(query);
  st.define_and_bind();
  if (!st.execute(true)) return;
  do {
    each();
  } while (st.fetch());
}

}  // namespace

std::vector<CheckSummary> ListChecks(Store& store, const ListFilter& filter) {
  return Reading([&] {
    soci::statement st(store.session());
    FilterValues values;
    SummaryInto row;
    row.Bind(st);
    const std::string where = Where(store, filter, values, st);
    const std::string query = "SELECT " + SummaryColumns(store) + " FROM checks c" + where +
                              " ORDER BY c.started_us DESC, c.id DESC" + Limit(filter, values, st);
    std::vector<CheckSummary> found;
    Run(st, query, [&] { found.push_back(row.Take()); });
    return found;
  });
}

std::optional<StoredReport> LoadReport(Store& store, int64_t id) {
  return Reading([&]() -> std::optional<StoredReport> {
    StoredReport report;
    soci::indicator i_text = soci::i_null;
    long long key = id;
    long long started_us = 0;
    soci::session& sql = store.session();
    soci::indicator i_operator = soci::i_null, i_check_id = soci::i_null;
    int simulated = 0;
    // The rest of the summary's columns, read with it (NULL in an older
    // store); the summary's own first columns are read again, cheaply.
    SummaryInto summary;
    soci::statement st(sql);
    st.exchange(soci::use(key));
    st.exchange(soci::into(report.json));
    st.exchange(soci::into(report.text, i_text));
    st.exchange(soci::into(started_us));
    st.exchange(soci::into(report.station));
    st.exchange(soci::into(report.operator_name, i_operator));
    st.exchange(soci::into(report.check_id, i_check_id));
    st.exchange(soci::into(simulated));
    summary.Bind(st);
    bool found = false;
    Run(st,
        "SELECT c.report_json, c.report_text, c.started_us, c.station, c.operator, " +
            std::string(store.version() >= 3 ? "c.check_uuid" : "CAST(NULL AS TEXT)") + ", " +
            SimulatedColumn(store) + ", " + SummaryColumns(store) +
            " FROM checks c WHERE c.id = :id",
        [&] { found = true; });
    if (!found) return std::nullopt;
    report.json = ReportOfRow(report.json);
    if (i_text != soci::i_ok) report.text.clear();
    if (i_operator != soci::i_ok) report.operator_name.clear();
    if (i_check_id != soci::i_ok) report.check_id = ReportCheckId(report.json);
    report.started_us = started_us;
    report.simulated = simulated != 0;
    const CheckSummary columns = summary.Take();
    report.terms =
        store.version() >= 3 ? columns.terms : TermsOf(check_report::ReadReport(report.json));
    report.redacted_by = columns.redacted_by;
    report.redacted_us = columns.redacted_us;
    report.stored_by = columns.stored_by;
    report.stored_us = columns.stored_us;
    report.imported_from = columns.imported_from;
    report.spooled_by = columns.spooled_by;
    return report;
  });
}

std::vector<HistoryRow> CardChecks(Store& store, const std::string& serial,
                                   std::optional<bool> simulated) {
  return Reading([&] {
    soci::statement st(store.session());
    long long id = 0, started_us = 0;
    std::string verdict;
    int complete = 0, marginal = 0;
    soci::indicator i_complete = soci::i_null, i_marginal = soci::i_null;
    FiguresInto figures;
    st.exchange(soci::into(id));
    st.exchange(soci::into(started_us));
    st.exchange(soci::into(verdict));
    st.exchange(soci::into(complete, i_complete));
    st.exchange(soci::into(marginal, i_marginal));
    figures.Bind(st);
    std::string bound = serial;
    st.exchange(soci::use(bound));
    const std::string query =
        std::string("SELECT c.id, c.started_us, c.verdict, ") +
        (store.version() >= 3 ? "c.complete, c.marginal, "
                              : "CAST(NULL AS INTEGER), CAST(NULL AS INTEGER), ") +
        FigureColumnList(store) + " FROM checks c" + FigureJoins() + " WHERE c.serial = :serial" +
        (simulated ? " AND " + SimulatedColumn(store) + (*simulated ? " = 1" : " = 0")
                   : std::string()) +
        " ORDER BY c.started_us, c.id";
    std::vector<HistoryRow> rows;
    Run(st, query, [&] {
      HistoryRow row;
      row.id = id;
      row.started_us = started_us;
      row.verdict = verdict;
      if (i_complete == soci::i_ok) row.complete = complete != 0;
      if (i_marginal == soci::i_ok) row.marginal = marginal;
      figures.Fill(row);
      rows.push_back(row);
    });
    return rows;
  });
}

namespace {

// The checks an export hands over at once, with their readings and faults
// read for the whole batch: a few hundred kilobytes, whatever the store.
constexpr size_t kExportBatch = 500;

// " (1, 2, 3)": the ids of a batch, numbers the store itself gave, written
// into the statement (SOCI binds no list).
std::string IdList(const std::vector<ExportRow>& batch) {
  std::string list = " (";
  for (const ExportRow& row : batch) {
    if (list.size() > 2) list += ',';
    list += std::to_string(row.check.id);
  }
  return list + ")";
}

// The inputs' readings and the faults of the batch, into its rows.
void AddDetails(Store& store, std::vector<ExportRow>& batch) {
  soci::session& sql = store.session();
  std::unordered_map<int64_t, ExportRow*> by_id;
  for (ExportRow& row : batch) by_id[row.check.id] = &row;
  const std::string ids = IdList(batch);
  {
    soci::statement st(sql);
    long long check_id = 0, input = 0;
    double volts = 0;
    soci::indicator i_volts = soci::i_null;
    st.exchange(soci::into(check_id));
    st.exchange(soci::into(input));
    st.exchange(soci::into(volts, i_volts));
    Run(st,
        "SELECT check_id, input, volts FROM input_readings WHERE check_id IN" + ids +
            " ORDER BY check_id, seq",
        [&] {
          InputReading reading;
          reading.input = static_cast<int>(input);
          if (i_volts == soci::i_ok) reading.volts = volts;
          by_id[check_id]->readings.push_back(reading);
        });
  }
  soci::statement st(sql);
  long long check_id = 0, number = 0;
  long long value[6] = {};  // bit, line, input, other, level, candidate
  soci::indicator ind[6] = {}, i_kind = soci::i_null, i_volts = soci::i_null;
  std::string kind;
  double volts = 0;
  st.exchange(soci::into(check_id));
  st.exchange(soci::into(number));
  st.exchange(soci::into(kind, i_kind));
  for (int i = 0; i < 6; ++i) st.exchange(soci::into(value[i], ind[i]));
  st.exchange(soci::into(volts, i_volts));
  Run(st,
      // A version-1 store has no explanations of an ambiguous fault.
      std::string("SELECT check_id, check_number, kind, bit, line, input, other, level, ") +
          (store.version() >= 2 ? "candidate" : "CAST(NULL AS INTEGER)") +
          ", volts FROM faults WHERE check_id IN" + ids + " ORDER BY check_id, seq",
      [&] {
        NamedFault fault;
        fault.check_number = static_cast<int>(number);
        if (i_kind == soci::i_ok) fault.kind = kind;
        std::optional<int64_t>* fields[6] = {&fault.bit,   &fault.line,  &fault.input,
                                             &fault.other, &fault.level, &fault.candidate};
        for (int i = 0; i < 6; ++i) {
          if (ind[i] == soci::i_ok) *fields[i] = value[i];
        }
        if (i_volts == soci::i_ok) fault.volts = volts;
        by_id[check_id]->faults.push_back(fault);
      });
}

// The oldest check of the newest limit ones (started_us, id), or none where
// fewer match: an export of the newest N starts there.
std::optional<std::pair<long long, long long>> NewestStart(Store& store, const ListFilter& filter) {
  soci::statement st(store.session());
  FilterValues values;
  long long started_us = 0, id = 0;
  st.exchange(soci::into(started_us));
  st.exchange(soci::into(id));
  const std::string where = Where(store, filter, values, st);
  long long skip = *filter.limit - 1;
  st.exchange(soci::use(skip));
  std::optional<std::pair<long long, long long>> start;
  Run(st,
      "SELECT c.started_us, c.id FROM checks c" + where +
          " ORDER BY c.started_us DESC, c.id DESC LIMIT 1 OFFSET :skip",
      [&] {
        start = {started_us, id};
      });
  return start;
}

}  // namespace

void ExportChecks(Store& store, const ListFilter& filter, ExportContent content,
                  const std::function<void(const ExportRow&)>& each) {
  Reading([&] {
    soci::session& sql = store.session();
    std::optional<std::pair<long long, long long>> start;
    if (filter.limit) start = NewestStart(store, filter);
    FilterValues values;
    SummaryInto row;
    FiguresInto figures;
    std::string json;
    const bool postgres = store.engine() == Engine::kPostgresql;
    // On PostgreSQL the query runs through a cursor, fetched a batch at a
    // time; a plain query would bring the whole result into memory first.
    soci::statement declare(sql);
    std::string where = Where(store, filter, values, declare);
    if (start) {
      values.start_us = values.start_again = start->first;
      values.start_id = start->second;
      where += where.empty() ? " WHERE " : " AND ";
      where += "(c.started_us > :start_us OR (c.started_us = :start_again AND c.id >= :start_id))";
      declare.exchange(soci::use(values.start_us));
      declare.exchange(soci::use(values.start_again));
      declare.exchange(soci::use(values.start_id));
    }
    const std::string select = "SELECT " + SummaryColumns(store) + ", " + FigureColumnList(store) +
                               (content.reports ? ", c.report_json" : "") + " FROM checks c" +
                               FigureJoins() + where + " ORDER BY c.started_us, c.id";
    const auto bind_row = [&](soci::statement& st) {
      row.Bind(st);
      figures.Bind(st);
      if (content.reports) st.exchange(soci::into(json));
    };
    std::vector<ExportRow> batch;
    batch.reserve(kExportBatch);
    const auto hand_over_batch = [&] {
      if (batch.empty()) return;
      if (content.details) AddDetails(store, batch);
      for (const ExportRow& out : batch) each(out);
      batch.clear();
    };
    const auto take = [&] {
      ExportRow& out = batch.emplace_back();
      out.check = row.Take();
      out.figures.id = out.check.id;
      out.figures.started_us = out.check.started_us;
      out.figures.verdict = out.check.verdict;
      figures.Fill(out.figures);
      if (content.reports) out.report_json = ReportOfRow(json);
      if (batch.size() == kExportBatch) hand_over_batch();
    };
    if (!postgres) {
      bind_row(declare);
      Run(declare, select, take);
      hand_over_batch();
      return 0;
    }
    sql << "BEGIN READ ONLY";
    try {
      // The whole result is read: the plan that is fastest for all rows,
      // not the one a cursor gets by default (fast for its first tenth).
      sql << "SET LOCAL cursor_tuple_fraction = 1.0";
      // That plan joins and sorts every row before the first fetch returns
      // (some seconds for a million checks): more than the wait a session
      // gives a statement. The read holds no lock a writer waits for.
      sql << "SET LOCAL statement_timeout = 0";
      declare.alloc();
      declare.prepare("DECLARE export_rows NO SCROLL CURSOR FOR " + select);
      declare.define_and_bind();
      declare.execute(true);
      for (;;) {
        soci::statement fetch(sql);
        bind_row(fetch);
        long long got = 0;
        Run(fetch, "FETCH " + std::to_string(kExportBatch) + " FROM export_rows", [&] {
          ++got;
          take();
        });
        hand_over_batch();
        if (got == 0) break;
      }
      sql << "COMMIT";
    } catch (...) {
      try {
        sql << "ROLLBACK";
      } catch (...) {
      }
      throw;
    }
    return 0;
  });
}

}  // namespace records
