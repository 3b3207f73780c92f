"""progress=True: a tqdm bar over the generations, imported only when asked for."""


class progress_bar:
    """A callable progress(done, total) that moves a tqdm bar; close() ends it. The bar
    appears at the first generation, so a request refused before the run shows none."""

    def __init__(self, generations):
        try:
            from tqdm import tqdm
        except ImportError:
            raise ImportError("progress=True needs tqdm: apt-get install python3-tqdm") from None
        self._start = lambda: tqdm(total=generations, unit="generation")
        self._bar = None
        self._done = 0

    def __call__(self, done, total):
        if self._bar is None:
            self._bar = self._start()
        self._bar.update(done - self._done)
        self._done = done

    def close(self, stop=None):
        """Ends the bar; a run that converged before its cap ends it full at the
        generations it ran, marked "converged"."""
        if self._bar is None:
            return
        if stop is not None and stop.get("reason") == "converged":
            self._bar.total = self._done
            self._bar.set_postfix_str("converged", refresh=False)
            self._bar.refresh()
        self._bar.close()
