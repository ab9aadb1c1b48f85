"""Reading C++ sources as text for the repository's checks."""


def braced_block(text, start):
    """The text from the first '{' at or after `start` to its matching '}'
    (to the end when it is not closed); empty when there is no '{'."""
    opening = text.find('{', start)
    if opening < 0:
        return ''
    depth = 0
    for i in range(opening, len(text)):
        if text[i] == '{':
            depth += 1
        elif text[i] == '}':
            depth -= 1
            if depth == 0:
                return text[opening:i + 1]
    return text[opening:]
