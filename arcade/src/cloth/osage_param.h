// The spring-bone and cloth parameter records: the module-wide store of 64 working records
// and the default "NO-PARAM" record, filled from the records embedded in an object's extension
// data, and the parameter text reader used when editing parameters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>

#include "arcade/src/cloth/osage.h"
#include "arcade/src/objset/objset.h"

// One parameter record, as embedded in object files and kept in the store. Offsets are
// self-relative (0 = none). Angles are degrees.
struct OsageParam {
    uint32_t reserved;
    float spring;
    float spring_ratio;
    float air_damping;
    float rest_rotation_y;
    float rest_rotation_z;
    float limit_a;
    float limit_b;
    int32_t name;       // zero-terminated text
    int32_t collision;  // OsageColi list ending at kind 0
    float radius;
    float friction;
    float wind_scale;
    int32_t mode;
};
static_assert(sizeof(OsageParam) == 56);
static_assert(offsetof(OsageParam, name) == 32);
static_assert(offsetof(OsageParam, radius) == 40);
static_assert(offsetof(OsageParam, mode) == 52);

constexpr int32_t kOsageParamCount = 64;       // working records
constexpr int32_t kOsageParamDefault = 64;     // the "NO-PARAM" record
constexpr int32_t kOsageParamColiCount = 9;    // pool entries per working record
constexpr uint32_t kOsageRecordParamsAt = 56;  // embedded record offset in an "OSG" record
constexpr uint32_t kClothRecordParamsAt = 44;  // and in a "CLS" record

// Stores target - field into the field (0 for null) through the SDK's relative pointer checks.
void set_relative_offset(int32_t* field, const void* target);

// The store's records for an object: one per "OSG" and "CLS" block in list order, copied from
// the block's embedded record or the default. Null when the object has no extension data,
// none of its blocks embeds a record, or its extension data is damaged.
OsageParam* get_osage_param_slot(int32_t object_id, int32_t unused);
// The same over given extension data and the object data around it.
OsageParam* osage_param_slots_from(const ExDataHeader* ex, const ObjDataSpan& span);

// Points the collision lists of the 64 working records at their pool areas.
void repoint_osage_param_pool();
// Fills records from the parameter text ("param", "param2", "coli_begin" ... "coli_end"),
// keyed by the node names of the object's extension data.
void read_osage_param_text(std::istream& text, int32_t object_id, OsageParam* records);
void read_osage_param_text_from(std::istream& text, const ExDataHeader* ex, const ObjDataSpan& span,
                                OsageParam* records);

// The store's 65 records and pool area n (0 to 63); null without the store.
OsageParam* osage_param_store_records();
OsageColi* osage_param_pool_area(int32_t n);
