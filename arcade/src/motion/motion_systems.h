// The long-lived objects of the motion and skeleton, made by the start-up list and freed by the teardown list.
#pragma once

void create_bone_data_indexes();
void destroy_bone_data_indexes();
void create_mot_db_indexes();
void destroy_mot_db_indexes();
void create_mhd_file_map();
void destroy_mhd_file_map();

// Construct this area's objects at load, one function per source area of the load order.
void static_objects_bone_evaluation();
void static_objects_bone_data();
void static_objects_motion();
void static_objects_mot_db();
void static_objects_mothead();
