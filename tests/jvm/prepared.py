"""Data directories set up once and copied: a case whose subject is not a host's first start begins
on a copy of one, not on a start of its own (each start of a host costs the machine about half a
second of processor time, and the suite runs hundreds).

  data = prepared.copy(host, work, "case-name")                 # as a first save leaves it
  data = prepared.copy(host, work, "case-name", "commissioned")  # and commissioned

Each kind is made once for all the tests whose work folders lie side by side, by the first test
that asks for it (tree_prepared.py: under a lock, made again for a new build of the host).
"""

import tree_prepared

KINDS = {
    # What the host's first save leaves (a read keeps nothing): the storage areas written, the article
    # kept, every setting its default.
    "fresh": ["--set", "Language=Deutsch"],
    # Commissioned (the start-up wizard done), as a person who set the controller up leaves it.
    "commissioned": ["--set", "InbetriebnahmeAbgeschlossen=Ja"],
    # A setting of its own saved: the language set to English.
    "english": ["--set", "Language=English"],
}


def copy(host, work, name, kind="fresh", folder=None):
    """A copy at FOLDER/name (the test's work folder by default; whatever was there is removed) of
    the kind's data directory: its path."""
    return tree_prepared.copy(host, work, name, KINDS[kind], folder=folder)
