// The long-lived objects of the motion and skeleton, made by the start-up list and freed by the teardown list.
#pragma once

void create_bone_data_indexes();
void destroy_bone_data_indexes();
void create_mot_db_indexes();
void destroy_mot_db_indexes();
void create_mhd_file_map();
void destroy_mhd_file_map();
