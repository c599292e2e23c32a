import apache_beam as beam

events = p | beam.io.ReadFromPubSub(t) | beam.io.WriteToBigQuery(x)
= beam.ParDo(
  # comment
w | beam.WindowInto(FixedWindows(seconds(+18446744073709551615)))
