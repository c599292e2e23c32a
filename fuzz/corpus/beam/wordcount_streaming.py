import apache_beam as beam
from apache_beam.transforms import window

def run():
    with beam.Pipeline() as p:
        lines = p | beam.io.ReadFromPubSub(topic="projects/demo/topics/lines")
        words = lines | beam.ParDo(ExtractWordsFn())
        windowed = words | beam.WindowInto(window.FixedWindows(Duration(seconds(60))), allowed_lateness( 3600 ))
        grouped = windowed | beam.GroupByKey()
        counts = grouped | beam.CombinePerKey(sum)
        counts | beam.io.WriteToBigQuery("demo:words.counts")
