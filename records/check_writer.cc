#include "records/check_writer.h"

#include <soci/soci.h>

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

}  // namespace

int64_t InsertCheck(Store& store, const CheckRecord& r) {
  soci::session& sql = store.session();
  Bound<long long> address(r.address ? std::optional<long long>(*r.address) : std::nullopt);
  Bound<long long> stored(r.stored_address ? std::optional<long long>(*r.stored_address)
                                           : std::nullopt);
  Bound<std::string> serial(r.serial);
  long long started_us = AsLong(r.started_us);
  long long id = 0;
  sql << "INSERT INTO checks (started, started_us, ended, station, operator, program, version,"
         " address, range_name, serial, stored_address, verdict, failing, report_json,"
         " report_text) VALUES (:started, :started_us, :ended, :station, :operator, :program,"
         " :version, :address, :range_name, :serial, :stored, :verdict, :failing, :json, :text)"
         " RETURNING id",
      soci::use(r.started), soci::use(started_us), soci::use(r.ended), soci::use(r.station),
      soci::use(r.operator_name), soci::use(r.program), soci::use(r.version),
      soci::use(address.value, address.ind), soci::use(r.range),
      soci::use(serial.value, serial.ind), soci::use(stored.value, stored.ind),
      soci::use(r.verdict), soci::use(r.failing), soci::use(r.report_json),
      soci::use(r.report_text), soci::into(id);

  int seq = 0;
  for (const CheckItem& item : r.items) {
    Bound<double> offset(item.offset_codes), gain(item.gain_percent), inl(item.inl_codes),
        dnl(item.dnl_codes), noise(item.noise_codes), noise_limit(item.noise_limit),
        conversion(item.conversion_us), deviation(item.deviation_percent),
        offset_limit(item.offset_limit), gain_limit(item.gain_limit), inl_limit(item.inl_limit),
        dnl_limit(item.dnl_limit), time_limit(item.time_limit_percent);
    Bound<long long> missing(item.missing_codes ? std::optional<long long>(*item.missing_codes)
                                                : std::nullopt),
        non_monotonic(item.non_monotonic ? std::optional<long long>(*item.non_monotonic)
                                         : std::nullopt);
    sql << "INSERT INTO check_items (check_id, seq, number, name, status, evidence,"
           " offset_codes, gain_percent, inl_codes, dnl_codes, noise_codes, missing_codes,"
           " non_monotonic, conversion_us, deviation_percent, offset_limit, gain_limit,"
           " inl_limit, dnl_limit, time_limit_percent, noise_limit) VALUES (:id, :seq, :number,"
           " :name, :status, :evidence, :offset, :gain, :inl, :dnl, :noise, :missing, :nonmono,"
           " :conversion, :deviation, :offset_limit, :gain_limit, :inl_limit, :dnl_limit,"
           " :time_limit, :noise_limit)",
        soci::use(id), soci::use(seq), soci::use(item.number), soci::use(item.name),
        soci::use(item.status), soci::use(item.evidence), soci::use(offset.value, offset.ind),
        soci::use(gain.value, gain.ind), soci::use(inl.value, inl.ind),
        soci::use(dnl.value, dnl.ind), soci::use(noise.value, noise.ind),
        soci::use(missing.value, missing.ind), soci::use(non_monotonic.value, non_monotonic.ind),
        soci::use(conversion.value, conversion.ind), soci::use(deviation.value, deviation.ind),
        soci::use(offset_limit.value, offset_limit.ind),
        soci::use(gain_limit.value, gain_limit.ind), soci::use(inl_limit.value, inl_limit.ind),
        soci::use(dnl_limit.value, dnl_limit.ind), soci::use(time_limit.value, time_limit.ind),
        soci::use(noise_limit.value, noise_limit.ind);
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
    sql << "INSERT INTO faults (check_id, seq, check_number, kind, bit, line, input, other,"
           " level, volts, candidate, offset_codes) VALUES (:id, :seq, :number, :kind, :bit,"
           " :line, :input, :other, :level, :volts, :candidate, :offset)",
        soci::use(id), soci::use(seq), soci::use(fault.check_number), soci::use(fault.kind),
        soci::use(bit.value, bit.ind), soci::use(line.value, line.ind),
        soci::use(input.value, input.ind), soci::use(other.value, other.ind),
        soci::use(level.value, level.ind), soci::use(volts.value, volts.ind),
        soci::use(candidate.value, candidate.ind), soci::use(offset.value, offset.ind);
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
  } catch (const std::exception& error) {
    store.Rollback();
    throw StoreError(Reason(error));
  }
}

std::optional<int64_t> FindCheck(Store& store, const std::string& station, int64_t started_us,
                                 const std::optional<std::string>& serial) {
  try {
    soci::session& sql = store.session();
    long long id = 0;
    long long started = AsLong(started_us);
    soci::indicator ind = soci::i_null;
    if (serial) {
      sql << "SELECT min(id) FROM checks WHERE station = :station AND started_us = :started"
             " AND serial = :serial",
          soci::use(station), soci::use(started), soci::use(*serial), soci::into(id, ind);
    } else {
      sql << "SELECT min(id) FROM checks WHERE station = :station AND started_us = :started"
             " AND serial IS NULL",
          soci::use(station), soci::use(started), soci::into(id, ind);
    }
    if (ind != soci::i_ok) return std::nullopt;
    return id;
  } catch (const std::exception& error) {
    throw StoreError(Reason(error));
  }
}

}  // namespace records
