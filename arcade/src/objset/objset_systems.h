// The long-lived objects of the object sets, made by the start-up list and freed by the teardown list.
#pragma once

void create_objset_loader();
void destroy_objset_loader();
void create_objset_list();
void destroy_objset_list();
void create_objset_store();
void destroy_objset_store();

// Construct this area's objects at load, one function per source area of the load order.
void static_objects_objset();
void static_objects_skinning();
