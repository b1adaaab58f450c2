/*
 * Builds one flat JSON object from a draft row, writing an absent state or document as null so
 * those keys are still present.
 */
#include "model/record_json.h"

namespace tvn {

nlohmann::json recordJson(const DraftRecord& r) {
  nlohmann::json object{
      {"uid", r.uid},
      {"title", r.title},
      {"y_state", r.yState ? nlohmann::json(*r.yState) : nlohmann::json(nullptr)},
      {"y_seq", r.ySeq},
      {"snap_seq", r.snapSeq},
      {"json", r.json ? nlohmann::json(*r.json) : nlohmann::json(nullptr)},
      {"on_server", r.onServer},
      {"remote_seq", r.remoteSeq},
      {"created_at", r.createdAt},
      {"updated_at", r.updatedAt},
  };
  // Left out when false, so readers must treat absence as false.
  if (r.recovered) object["recovered"] = true;
  return object;
}

}  // namespace tvn
