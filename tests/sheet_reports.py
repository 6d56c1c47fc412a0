"""Reports for the day sheet's tests: a day of 40 checks over two stations
in Prague's time, with its edges and a drifting card, made from one report
aiocheck-sim wrote.

2026-11-09 in Europe/Prague (UTC+1): 40 real checks, the first at local
midnight, 20 at bench-7 and 20 at bench-8, one failing check 3 (digital
loopback); card VX0007's INL grows over it and two earlier days (drift);
one check's serial is markup; one check left check 3 out (not complete),
one had two figures marginal, one both. Left out of the day's sheet: a check a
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
NOT_COMPLETE_SERIAL = "VX0004"  # at bench-7
MARGINAL_SERIAL = "VX0009"  # at bench-8, two figures
BOTH_SERIAL = "VX0017"  # at bench-8: not complete, one figure marginal
CHECKS = 40
# 00:00 in Prague is 23:00 UTC the day before.
MIDNIGHT = datetime.datetime(2026, 11, 8, 23, 0, tzinfo=datetime.timezone.utc)


def stamp(moment):
    return moment.strftime("%Y-%m-%dT%H:%M:%S.") + f"{moment.microsecond // 1000:03d}Z"


LEFT_OUT = {"check": 3, "text": "check 3 not run (--no-digital-loopback)"}
NEAR_LIMIT = [{"check": 4, "figure": "noise", "limit": 1.5, "uncertainty": 0.03, "value": 1.48},
              {"check": 4, "figure": "INL", "limit": 2.0, "uncertainty": 0.05, "value": 1.97}]


def report_at(base, moment, station, serial, program="aiocheck", inl=None, fail=False,
              complete=True, marginal=0):
    report = copy.deepcopy(base)
    # Complete and with no marginal figure unless asked, whatever the base.
    report["complete"] = complete
    report["not_complete"] = [] if complete else [LEFT_OUT]
    report["marginal"] = [NEAR_LIMIT[i % len(NEAR_LIMIT)] for i in range(marginal)]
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


# The most figures a check judges with an uncertainty: offset, gain, INL,
# DNL, noise, the conversion time and the sixteen inputs.
MOST_MARGINAL = 22


def day_reports(base, every_mark=False):
    """The reports, in no particular order of time. every_mark: the day's 40
    checks alone, each a simulated card's, not complete and with every
    figure marginal: each line of the sheet at its widest."""
    reports = []
    for n in range(CHECKS):
        serial = MARKUP_SERIAL if n == 21 else f"VX{n:04d}"
        inl = 1.4 if serial == DRIFTING_SERIAL else None
        complete = serial not in (NOT_COMPLETE_SERIAL, BOTH_SERIAL)
        marginal = {MARGINAL_SERIAL: 2, BOTH_SERIAL: 1}.get(serial, 0)
        if every_mark:
            complete, marginal = False, MOST_MARGINAL
        reports.append(report_at(base, MIDNIGHT + datetime.timedelta(minutes=12 * n),
                                 STATIONS[n % 2], serial, inl=inl, fail=serial == FAILING_SERIAL,
                                 complete=complete, marginal=marginal,
                                 program="aiocheck-sim" if every_mark else "aiocheck"))
    if every_mark:
        return reports
    for days, inl in ((4, 0.2), (3, 0.6)):
        reports.append(report_at(base, MIDNIGHT - datetime.timedelta(days=days), STATIONS[1],
                                 DRIFTING_SERIAL, inl=inl))
    reports.append(report_at(base, MIDNIGHT - datetime.timedelta(milliseconds=1), STATIONS[0],
                             "VX0900"))
    reports.append(report_at(base, MIDNIGHT + datetime.timedelta(days=1), STATIONS[0], "VX0901"))
    reports.append(report_at(base, MIDNIGHT + datetime.timedelta(hours=9, minutes=1), STATIONS[0],
                             "VX0902", program="aiocheck-sim"))
    return reports
