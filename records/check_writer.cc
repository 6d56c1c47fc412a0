#include "records/check_writer.h"

#include <soci/soci.h>

#include "platform/utc_time.h"
#include "records/check_identity.h"
#include "records/stored_report.h"
#include "records/system_user.h"

namespace records {
namespace {

// A value and its NULL indicator for binding.
template <typename T>
struct Bound {
  explicit Bound(const std::optional<T>& given)
      : value(given.value_or(T{})), ind(given ? soci::i_ok : soci::i_null) {}
  T value;
  soci::indicator ind;
};

long long AsLong(int64_t value) {
  return static_cast<long long>(value);
}

// The store's clock, in microseconds since 1970: the server's on
// PostgreSQL, the system's for an SQLite file.
long long StoreClock(Store& store) {
  if (store.engine() == Engine::kSqlite) return platform::NowMicroseconds();
  long long now = 0;
  store.session() << "SELECT (floor(extract(epoch FROM now()) * 1000000))::bigint", soci::into(now);
  return now;
}

constexpr long long kDayUs = 86400LL * 1000000;

constexpr const char* kAcceptanceColumns =
    "offset_acceptance, gain_acceptance, inl_acceptance, dnl_acceptance, noise_acceptance,"
    " time_acceptance_percent, acceptance_nominal";

}  // namespace

int64_t InsertCheck(Store& store, const CheckRecord& r) {
  soci::session& sql = store.session();
  const int version = store.version();
  const long long clock = StoreClock(store);
  if (r.started_us > clock + kDayUs) {
    throw CheckRefused("its start " + r.started +
                       " is more than a day ahead of the store's clock (" +
                       platform::FormatUtc(clock) + ")");
  }
  Bound<long long> address(r.address ? std::optional<long long>(*r.address) : std::nullopt);
  Bound<long long> stored(r.stored_address ? std::optional<long long>(*r.stored_address)
                                           : std::nullopt);
  Bound<std::string> serial(r.serial);
  const std::string report_json = StoredReportText(store, r.report_json);
  long long started_us = AsLong(r.started_us);
  long long id = 0;
  std::string columns =
      "started, started_us, ended, station, operator, program, version, address, range_name,"
      " serial, stored_address, verdict, failing, report_json, report_text";
  std::string values =
      ":started, :started_us, :ended, :station, :operator, :program, :version, :address,"
      " :range_name, :serial, :stored, :verdict, :failing, :json, :text";
  soci::statement st(sql);
  st.exchange(soci::use(r.started));
  st.exchange(soci::use(started_us));
  st.exchange(soci::use(r.ended));
  st.exchange(soci::use(r.station));
  st.exchange(soci::use(r.operator_name));
  st.exchange(soci::use(r.program));
  st.exchange(soci::use(r.version));
  st.exchange(soci::use(address.value, address.ind));
  st.exchange(soci::use(r.range));
  st.exchange(soci::use(serial.value, serial.ind));
  st.exchange(soci::use(stored.value, stored.ind));
  st.exchange(soci::use(r.verdict));
  st.exchange(soci::use(r.failing));
  st.exchange(soci::use(report_json));
  st.exchange(soci::use(r.report_text));
  // Version 3's facts, where the store has their columns (an older store
  // keeps them in the stored report alone).
  int simulated = r.simulated ? 1 : 0;
  Bound<std::string> imported(r.imported_from), spooled(r.spooled_by);
  const CheckTerms& terms = r.terms;
  Bound<std::string> order(terms.order), customer(terms.customer), note(terms.note),
      not_complete(terms.not_complete);
  Bound<long long> complete(terms.complete ? std::optional<long long>(*terms.complete ? 1 : 0)
                                           : std::nullopt),
      marginal(terms.marginal ? std::optional<long long>(*terms.marginal) : std::nullopt);
  // soci::use binds by reference: the value must outlive the if, until the
  // statement has run.
  // cppcheck-suppress variableScope
  std::string stored_by;
  long long stored_us = clock;
  if (version >= 3) {
    columns += ", check_uuid, simulated, imported_from, spooled_by";
    values += ", :uuid, :simulated, :imported, :spooled";
    st.exchange(soci::use(r.check_id));
    st.exchange(soci::use(simulated));
    st.exchange(soci::use(imported.value, imported.ind));
    st.exchange(soci::use(spooled.value, spooled.ind));
    columns += ", work_order, customer, note, complete, not_complete, marginal";
    values += ", :work_order, :customer, :note, :complete, :not_complete, :marginal";
    for (Bound<std::string>* b : {&order, &customer, &note}) {
      st.exchange(soci::use(b->value, b->ind));
    }
    st.exchange(soci::use(complete.value, complete.ind));
    st.exchange(soci::use(not_complete.value, not_complete.ind));
    st.exchange(soci::use(marginal.value, marginal.ind));
    // PostgreSQL sets who and when itself (column defaults a client cannot
    // override where it may insert the other columns only).
    if (store.engine() == Engine::kSqlite) {
      stored_by = SystemUser();
      columns += ", stored_by, stored_us";
      values += ", :stored_by, :stored_us";
      st.exchange(soci::use(stored_by));
      st.exchange(soci::use(stored_us));
    }
  }
  st.exchange(soci::into(id));
  st.alloc();
  st.prepare("INSERT INTO checks (" + columns + ") VALUES (" + values + ") RETURNING id");
  st.define_and_bind();
  st.execute(true);

  int seq = 0;
  for (const CheckItem& item : r.items) {
    Bound<double> offset(item.offset_codes), gain(item.gain_percent), inl(item.inl_codes),
        dnl(item.dnl_codes), noise(item.noise_codes), noise_limit(item.noise_limit),
        conversion(item.conversion_us), deviation(item.deviation_percent),
        offset_limit(item.offset_limit), gain_limit(item.gain_limit), inl_limit(item.inl_limit),
        dnl_limit(item.dnl_limit), time_limit(item.time_limit_percent),
        offset_acceptance(item.offset_acceptance), gain_acceptance(item.gain_acceptance),
        inl_acceptance(item.inl_acceptance), dnl_acceptance(item.dnl_acceptance),
        noise_acceptance(item.noise_acceptance), time_acceptance(item.time_acceptance_percent);
    Bound<int> nominal(item.acceptance_nominal
                           ? std::optional<int>(*item.acceptance_nominal ? 1 : 0)
                           : std::nullopt);
    Bound<long long> missing(item.missing_codes ? std::optional<long long>(*item.missing_codes)
                                                : std::nullopt),
        non_monotonic(item.non_monotonic ? std::optional<long long>(*item.non_monotonic)
                                         : std::nullopt);
    soci::statement items(sql);
    items.exchange(soci::use(id));
    items.exchange(soci::use(seq));
    items.exchange(soci::use(item.number));
    items.exchange(soci::use(item.name));
    items.exchange(soci::use(item.status));
    items.exchange(soci::use(item.evidence));
    for (Bound<double>* b : {&offset, &gain, &inl, &dnl, &noise}) {
      items.exchange(soci::use(b->value, b->ind));
    }
    items.exchange(soci::use(missing.value, missing.ind));
    items.exchange(soci::use(non_monotonic.value, non_monotonic.ind));
    for (Bound<double>* b : {&conversion, &deviation, &offset_limit, &gain_limit, &inl_limit,
                             &dnl_limit, &time_limit}) {
      items.exchange(soci::use(b->value, b->ind));
    }
    // A version-1 store has no noise limit: it stays in the report.
    if (version >= 2) items.exchange(soci::use(noise_limit.value, noise_limit.ind));
    // Version 3 keeps the limits as the check applied them.
    if (version >= 3) {
      for (Bound<double>* b : {&offset_acceptance, &gain_acceptance, &inl_acceptance,
                               &dnl_acceptance, &noise_acceptance, &time_acceptance}) {
        items.exchange(soci::use(b->value, b->ind));
      }
      items.exchange(soci::use(nominal.value, nominal.ind));
    }
    items.alloc();
    items.prepare(std::string("INSERT INTO check_items (check_id, seq, number, name, status,"
                              " evidence, offset_codes, gain_percent, inl_codes, dnl_codes,"
                              " noise_codes, missing_codes, non_monotonic, conversion_us,"
                              " deviation_percent, offset_limit, gain_limit, inl_limit,"
                              " dnl_limit, time_limit_percent") +
                  (version >= 2 ? ", noise_limit" : "") +
                  (version >= 3 ? std::string(", ") + kAcceptanceColumns : std::string()) +
                  ") VALUES (:id, :seq, :number, :name, :status, :evidence, :offset, :gain,"
                  " :inl, :dnl, :noise, :missing, :nonmono, :conversion, :deviation,"
                  " :offset_limit, :gain_limit, :inl_limit, :dnl_limit, :time_limit" +
                  (version >= 2 ? ", :noise_limit" : "") +
                  (version >= 3 ? ", :offset_acceptance, :gain_acceptance, :inl_acceptance,"
                                  " :dnl_acceptance, :noise_acceptance, :time_acceptance,"
                                  " :acceptance_nominal"
                                : "") +
                  ")");
    items.define_and_bind();
    items.execute(true);
    ++seq;
  }
  seq = 0;
  for (const InputReading& reading : r.readings) {
    Bound<double> volts(reading.volts), expected(reading.expected), code(reading.code);
    sql << "INSERT INTO input_readings (check_id, seq, input, volts, expected, code)"
           " VALUES (:id, :seq, :input, :volts, :expected, :code)",
        soci::use(id), soci::use(seq), soci::use(reading.input), soci::use(volts.value, volts.ind),
        soci::use(expected.value, expected.ind), soci::use(code.value, code.ind);
    ++seq;
  }
  seq = 0;
  for (const NamedFault& fault : r.faults) {
    const auto as_long = [](const std::optional<int64_t>& v) {
      return v ? std::optional<long long>(*v) : std::nullopt;
    };
    Bound<long long> bit(as_long(fault.bit)), line(as_long(fault.line)),
        input(as_long(fault.input)), other(as_long(fault.other)), level(as_long(fault.level));
    Bound<double> volts(fault.volts), offset(fault.offset_codes);
    Bound<long long> candidate(as_long(fault.candidate));
    if (version >= 2) {
      sql << "INSERT INTO faults (check_id, seq, check_number, kind, bit, line, input, other,"
             " level, volts, candidate, offset_codes) VALUES (:id, :seq, :number, :kind, :bit,"
             " :line, :input, :other, :level, :volts, :candidate, :offset)",
          soci::use(id), soci::use(seq), soci::use(fault.check_number), soci::use(fault.kind),
          soci::use(bit.value, bit.ind), soci::use(line.value, line.ind),
          soci::use(input.value, input.ind), soci::use(other.value, other.ind),
          soci::use(level.value, level.ind), soci::use(volts.value, volts.ind),
          soci::use(candidate.value, candidate.ind), soci::use(offset.value, offset.ind);
    } else if (!fault.candidate) {
      // A version-1 store keeps no explanations of an ambiguous fault but
      // the first: the others stay in the report.
      sql << "INSERT INTO faults (check_id, seq, check_number, kind, bit, line, input, other,"
             " level, volts) VALUES (:id, :seq, :number, :kind, :bit, :line, :input, :other,"
             " :level, :volts)",
          soci::use(id), soci::use(seq), soci::use(fault.check_number), soci::use(fault.kind),
          soci::use(bit.value, bit.ind), soci::use(line.value, line.ind),
          soci::use(input.value, input.ind), soci::use(other.value, other.ind),
          soci::use(level.value, level.ind), soci::use(volts.value, volts.ind);
    }
    ++seq;
  }
  return id;
}

int64_t WriteCheck(Store& store, const CheckRecord& record) {
  try {
    store.BeginWrite();
  } catch (const std::exception& error) {
    throw StoreError(Reason(error));
  }
  try {
    const int64_t id = InsertCheck(store, record);
    store.Commit();
    return id;
  } catch (const CheckRefused&) {
    store.Rollback();
    throw;
  } catch (const std::exception& error) {
    store.Rollback();
    throw StoreError(Reason(error));
  }
}

std::optional<FoundCheck> FindCheck(Store& store, const CheckRecord& record) {
  try {
    soci::session& sql = store.session();
    long long id = 0;
    std::string json;
    std::optional<FoundCheck> found;
    const auto consider = [&](bool same_id) {
      if (same_id && !found) found = FoundCheck{id, SameReport(json, record.report_json)};
    };
    if (store.version() >= 3) {
      sql << "SELECT id, report_json FROM checks WHERE check_uuid = :uuid",
          soci::use(record.check_id), soci::into(id), soci::into(json);
      if (sql.got_data()) {
        json = ReportOfRow(json);
        consider(true);
      }
      return found;
    }
    // An older store has no column of ids: they are read from the reports
    // that can hold this one, the card's checks (a forgery that took the
    // id of a check of this card) and the station's started at that moment,
    // both found by their index, not by reading the whole store. A stored
    // report that cannot be read has no id to match.
    long long started = AsLong(record.started_us);
    std::string serial = record.serial.value_or("");
    soci::indicator serial_ind = record.serial ? soci::i_ok : soci::i_null;
    soci::statement st =
        (sql.prepare << "SELECT id, report_json FROM checks WHERE (station = :station AND"
                        " started_us = :started) OR serial = :serial ORDER BY id",
         soci::use(record.station), soci::use(started), soci::use(serial, serial_ind),
         soci::into(id), soci::into(json));
    st.execute();
    while (st.fetch()) {
      try {
        json = ReportOfRow(json);
        consider(ReportCheckId(json) == record.check_id);
      } catch (const NotAReport&) {
        continue;
      }
    }
    return found;
  } catch (const NotAReport&) {
    return std::nullopt;
  } catch (const std::exception& error) {
    throw StoreError(Reason(error));
  }
}

std::optional<int64_t> CheckNumber(Store& store, const std::string& check_id) {
  if (store.version() < 3) return std::nullopt;
  try {
    long long id = 0;
    soci::indicator ind = soci::i_null;
    store.session() << "SELECT min(id) FROM checks WHERE check_uuid = :uuid", soci::use(check_id),
        soci::into(id, ind);
    if (ind != soci::i_ok) return std::nullopt;
    return id;
  } catch (const std::exception& error) {
    throw StoreError(Reason(error));
  }
}

}  // namespace records
