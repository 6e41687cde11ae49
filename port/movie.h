// The long-lived objects of the movie, made by the start-up list and freed by the teardown list.
#pragma once

void movie_task_create();
void movie_task_destroy();
