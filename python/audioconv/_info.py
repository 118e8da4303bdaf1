"""What a file holds, without decoding it."""

from ._reader import Reader


class Info:
    """A file's format as its reader finds it. frames and duration are None
    when the reader cannot tell without decoding the whole file."""

    __slots__ = ("path", "channels", "rate", "frames", "format", "sample_format", "tags")

    def __init__(self, path, reader):
        self.path = path
        self.channels = reader.channels
        self.rate = reader.rate
        self.frames = reader.frames
        self.format = reader.format
        self.sample_format = reader.sample_format
        self.tags = reader.tags()

    @property
    def duration(self):
        """Seconds, or None when the length is not known."""
        return None if self.frames is None else self.frames / self.rate

    def __repr__(self):
        return (
            "audioconv.Info(path=%r, format=%r, sample_format=%r, channels=%d, "
            "rate=%d, frames=%r, tags=%r)"
            % (self.path, self.format, self.sample_format, self.channels, self.rate,
               self.frames, self.tags)
        )


def info(path):
    """The format, length and tags of the file at `path`."""
    with Reader(path) as reader:
        return Info(path, reader)
