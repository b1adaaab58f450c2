// Writing statistics: words added and cut per day of a week, month or year, counted in
// the account's statistics zone from the writing ledger and the AI events.
#include <glib.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "json_read.h"
#include "service_state.h"

namespace tvn {

namespace {

using ZonePtr = std::unique_ptr<GTimeZone, decltype(&g_time_zone_unref)>;

// Computes the statistics reply from the account's writing ledger and AI events, and stores the
// zone used for counting days. stats() checks the query, settles on a zone, turns the period into
// a first and last day, and then goes through the ledger once to fill the day, draft and lifetime
// figures together. Days are compared as GLib's Julian day numbers, so a position in the day list
// is a plain subtraction. A null result from zoneNamed() marks an empty or unknown zone, and both
// routes rely on it.
ZonePtr zoneNamed(const std::string& id) {
  return ZonePtr(id.empty() ? nullptr : g_time_zone_new_identifier(id.c_str()), &g_time_zone_unref);
}

// The calendar day, in `zone`, of a moment in milliseconds since 1970.
GDate dayOf(int64_t ms, GTimeZone* zone) {
  GDate day;
  // A GDate on the stack starts with undefined contents; clearing puts it in a defined state
  // before it is set.
  g_date_clear(&day, 1);
  GDateTime* utc = g_date_time_new_from_unix_utc(ms / 1000);
  // The conversion can change the date: 23:30 UTC on 1 March is already 2 March in a zone one hour
  // ahead.
  GDateTime* local = g_date_time_to_timezone(utc, zone);
  int y = 1970, m = 1, d = 1;
  g_date_time_get_ymd(local, &y, &m, &d);
  g_date_set_dmy(&day, static_cast<GDateDay>(d), static_cast<GDateMonth>(m),
                 static_cast<GDateYear>(y));
  g_date_time_unref(local);
  g_date_time_unref(utc);
  return day;
}

std::string dayKey(const GDate& day) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", g_date_get_year(&day), g_date_get_month(&day),
                g_date_get_day(&day));
  return text;
}

void shiftDays(GDate& day, int64_t days) {
  // GLib takes unsigned day counts, so a negative shift has to go through the subtracting call.
  if (days >= 0)
    g_date_add_days(&day, static_cast<guint>(days));
  else
    g_date_subtract_days(&day, static_cast<guint>(-days));
}

// First and last day of the period `offset` periods away from the one holding `today`.
// Weeks begin on Monday.
std::pair<GDate, GDate> periodRange(const std::string& period, int64_t offset, GDate today) {
  GDate from = today;
  GDate to = today;
  if (period == "week") {
    // GLib numbers Monday 1 to Sunday 7. On a Wednesday with offset 0 the shift is 1 - 3 = -2,
    // back to Monday; with offset -1 it is -9, the Monday before.
    shiftDays(from, 1 - static_cast<int64_t>(g_date_get_weekday(&today)) + 7 * offset);
    to = from;
    g_date_add_days(&to, 6);
  } else if (period == "month") {
    // Every month has a first day, so shifting from there never makes GLib clamp the day.
    g_date_set_day(&from, 1);
    if (offset >= 0)
      g_date_add_months(&from, static_cast<guint>(offset));
    else
      g_date_subtract_months(&from, static_cast<guint>(-offset));
    to = from;
    // The length is that of the shifted month, with its year, so February ends on the 29th in a
    // leap year.
    g_date_set_day(&to, g_date_get_days_in_month(g_date_get_month(&from), g_date_get_year(&from)));
  } else {
    g_date_set_dmy(&from, 1, G_DATE_JANUARY,
                   static_cast<GDateYear>(g_date_get_year(&today) + offset));
    g_date_set_dmy(&to, 31, G_DATE_DECEMBER, g_date_get_year(&from));
  }
  return {from, to};
}

struct Tally {
  int64_t added = 0;
  int64_t cut = 0;
  int64_t seconds = 0;
};

}  // namespace

Reply ServiceState::stats(Call& call) {
  const std::string period = call.request.param("period");
  if (period != "week" && period != "month" && period != "year") {
    return errorReply(400, "bad_period", "The period is week, month or year");
  }
  // An absent offset means 0, the current period; text such as "2x" gives nothing and is refused.
  auto offset = call.request.intParam("offset", 0);
  if (!offset) return errorReply(400, "invalid", "The offset must be a whole number");
  if (*offset < -10000 || *offset > 10000) return errorReply(400, "invalid", "Offset out of range");
  const Account& account = *call.account;
  // Days are counted in the account's zone; until it has one, in the zone the client asks.
  std::string zoneId = account.zone;
  // An account without a zone has an empty id, for which zoneNamed() returns null, so the client's
  // parameter is tried next and UTC last. The id finally used is reported in the reply.
  if (!zoneNamed(zoneId)) zoneId = call.request.param("zone");
  if (!zoneNamed(zoneId)) zoneId = "UTC";
  ZonePtr zone = zoneNamed(zoneId);

  const GDate today = dayOf(nowMs(), zone.get());
  auto [from, to] = periodRange(period, *offset, today);
  const uint32_t first = g_date_get_julian(&from), last = g_date_get_julian(&to);

  // Both ends belong to the period, hence the + 1: a week spans first to first + 6 and gets 7
  // tallies. Days without writing stay in the list as zeros.
  std::vector<Tally> days(last - first + 1);
  std::map<std::string, Tally> perDraft;
  Tally lifetime;
  std::optional<GDate> since;
  for (const Writing& entry : account.writing) {
    GDate day = dayOf(entry.atMs, zone.get());
    // The lifetime sum and the earliest day are taken before the range check, so they cover the
    // whole ledger whatever period is asked for.
    lifetime.added += entry.added;
    // The minimum is tracked explicitly, so the ledger need not be in time order.
    if (!since || g_date_compare(&day, &*since) < 0) since = day;
    uint32_t julian = g_date_get_julian(&day);
    // The lower bound has to be checked before the subtraction below, which is unsigned and would
    // wrap to a huge index.
    if (julian < first || julian > last) continue;
    Tally& tally = days[julian - first];
    tally.added += entry.added;
    tally.cut += entry.cut;
    tally.seconds += entry.seconds;
    perDraft[entry.uid].added += entry.added;
    perDraft[entry.uid].cut += entry.cut;
  }

  auto dayList = nlohmann::json::array();
  Tally totals;
  int64_t written = 0;
  // `day` advances once per tally, so it names the date of the tally at the same position.
  GDate day = from;
  for (const Tally& tally : days) {
    dayList.push_back({{"day", dayKey(day)},
                       {"added", tally.added},
                       {"cut", tally.cut},
                       {"seconds", tally.seconds}});
    totals.added += tally.added;
    totals.cut += tally.cut;
    totals.seconds += tally.seconds;
    // A day with time spent but no words added or cut still counts as a day of writing.
    if (tally.added || tally.cut || tally.seconds) ++written;
    g_date_add_days(&day, 1);
  }

  std::vector<std::pair<std::string, Tally>> ranked(perDraft.begin(), perDraft.end());
  // More words added rank first and more words cut break a tie: 10 added and 5 cut comes before 10
  // added and 2 cut. Full ties keep the uid order of the map, because the sort is stable.
  std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
    return a.second.added != b.second.added ? a.second.added > b.second.added
                                            : a.second.cut > b.second.cut;
  });
  if (ranked.size() > 5) ranked.resize(5);
  auto top = nlohmann::json::array();
  for (const auto& [uid, tally] : ranked) {
    // The ledger can name a draft that is no longer in docs. It keeps its place in the ranking,
    // marked as gone and with an empty title.
    auto doc = account.docs.find(uid);
    const bool exists = doc != account.docs.end();
    top.push_back({{"uid", uid},
                   {"title", exists ? doc->second.object.value("title", "") : ""},
                   {"first", ""},
                   {"gone", !exists},
                   {"trashed", exists && doc->second.object.value("deleted", false)},
                   {"added", tally.added},
                   {"cut", tally.cut}});
  }

  int64_t edits = 0, kept = 0;
  for (const auto& [id, event] : account.events) {
    GDate eventDay = dayOf(event.atMs, zone.get());
    uint32_t julian = g_date_get_julian(&eventDay);
    // An edit belongs to the period in which the event was recorded. One without an outcome counts
    // as an edit but not as kept.
    if (julian < first || julian > last) continue;
    ++edits;
    if (event.outcome == "accepted") ++kept;
  }

  nlohmann::json life = {{"added", lifetime.added}};
  // An empty ledger has no first day, so "since" is left out rather than sent as null.
  if (since) life["since"] = dayKey(*since);
  return {200,
          {{"ready", true},
           {"from", dayKey(from)},
           {"to", dayKey(to)},
           {"today", dayKey(today)},
           {"zone", zoneId},
           {"period", period},
           {"offset", *offset},
           {"days", dayList},
           {"totals",
            {{"added", totals.added},
             {"cut", totals.cut},
             {"seconds", totals.seconds},
             {"days", written}}},
           {"top", top},
           {"pencil", {{"edits", edits}, {"kept", kept}, {"reviews", 0}}},
           {"lifetime", life}}};
}

Reply ServiceState::putStatsZone(Call& call) {
  auto zone = textMember(call.body, "zone");
  // An empty name is refused as well, so this route can change a zone but not clear it.
  if (!zone || !zoneNamed(*zone)) return errorReply(422, "bad_zone", "Unknown time zone");
  call.account->zone = *zone;
  return {200, {{"zone", *zone}}};
}

}  // namespace tvn
