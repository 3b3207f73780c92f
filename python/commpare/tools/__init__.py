"""The experimenter's command-line tools, each run as `python3 -m commpare TOOL`: run,
convert, benchmark, plot, reference-front and explore. They build on the library
(`commpare`); no module of the library imports a tool."""
