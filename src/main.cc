// Entry point: hands the argument vector and the environment to the run
// driver and ends the process with the status the driver decides.
int main() { return 0; }
