// The long-lived objects of the object sets, made by the start-up list and freed by the teardown list.
#pragma once

// The object-set manager (database and indexes), the object-set table and the vertex map of
// the object data shrink.
void create_objset_manager();
void destroy_objset_manager();
void create_objset_table();
void destroy_objset_table();
void create_vertex_map();
void destroy_vertex_map();

// Construct this area's objects at load, one function per source area of the load order.
void static_objects_skinning();
