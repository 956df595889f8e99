// Entry point: hands the argument vector and the environment to the run
// driver and ends the process with the status the driver decides.
// (The driver joins as its stages land.)
int main() { return 2; }
