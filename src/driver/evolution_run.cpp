// placeholder, replaced by the run driver's code
