"""Reports for the day sheet's tests: a day of 40 checks over two stations
in Prague's time, with its edges and a drifting card, made from one report
aiocheck-sim wrote.

2026-11-09 in Europe/Prague (UTC+1): 40 real checks, the first at local
midnight, 20 at bench-7 and 20 at bench-8, one failing check 3 (digital
loopback); card VX0007's INL grows over it and two earlier days (drift);
one check's serial is markup. Left out of the day's sheet: a check a
millisecond before local midnight, one at the next local midnight and a
simulated card's check (program aiocheck-sim) unless asked.
"""

import copy
import datetime
import uuid

ZONE = "Europe/Prague"
DAY = "2026-11-09"
STATIONS = ("bench-7", "bench-8")
FAILING_SERIAL = "VX0013"
DRIFTING_SERIAL = "VX0007"
MARKUP_SERIAL = "<b>&\"'"
CHECKS = 40
# 00:00 in Prague is 23:00 UTC the day before.
MIDNIGHT = datetime.datetime(2026, 11, 8, 23, 0, tzinfo=datetime.timezone.utc)


def stamp(moment):
    return moment.strftime("%Y-%m-%dT%H:%M:%S.") + f"{moment.microsecond // 1000:03d}Z"


def report_at(base, moment, station, serial, program="aiocheck", inl=None, fail=False):
    report = copy.deepcopy(base)
    report["started"] = report["ended"] = stamp(moment)
    report["station"] = station
    report["program"] = program
    report["simulated"] = program == "aiocheck-sim"
    report["check_id"] = str(uuid.uuid4())  # each check its own
    report["memory"]["serial"] = serial
    if inl is not None:
        report["transfer"]["inl_codes"] = inl
    if fail:
        report["verdict"] = "FAIL"
        for check in report["checks"]:
            if check["number"] == 3:
                check["status"] = "FAIL"
    return report


def day_reports(base):
    """The reports, in no particular order of time."""
    reports = []
    for n in range(CHECKS):
        serial = MARKUP_SERIAL if n == 21 else f"VX{n:04d}"
        inl = 1.4 if serial == DRIFTING_SERIAL else None
        reports.append(report_at(base, MIDNIGHT + datetime.timedelta(minutes=12 * n),
                                 STATIONS[n % 2], serial, inl=inl, fail=serial == FAILING_SERIAL))
    for days, inl in ((4, 0.2), (3, 0.6)):
        reports.append(report_at(base, MIDNIGHT - datetime.timedelta(days=days), STATIONS[1],
                                 DRIFTING_SERIAL, inl=inl))
    reports.append(report_at(base, MIDNIGHT - datetime.timedelta(milliseconds=1), STATIONS[0],
                             "VX0900"))
    reports.append(report_at(base, MIDNIGHT + datetime.timedelta(days=1), STATIONS[0], "VX0901"))
    reports.append(report_at(base, MIDNIGHT + datetime.timedelta(hours=9, minutes=1), STATIONS[0],
                             "VX0902", program="aiocheck-sim"))
    return reports
