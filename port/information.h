// The long-lived objects of the information, made by the start-up list and freed by the teardown list.
#pragma once

void information_create();
void information_destroy();
