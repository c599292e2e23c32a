"""A small streaming word count on Dataflow."""
import apache_beam as beam
from apache_beam.options.pipeline_options import PipelineOptions
from apache_beam.transforms import window


class ExtractWordsFn(beam.DoFn):
    def process(self, element):
        for word in element.decode("utf-8").split():
            yield (word.lower(), 1)


def run():
    options = PipelineOptions(streaming=True)
    with beam.Pipeline(options=options) as p:
        lines = p | beam.io.ReadFromPubSub(topic="projects/demo/topics/lines")
        words = lines | beam.ParDo(ExtractWordsFn())
        windowed = words | beam.WindowInto(window.FixedWindows(60))
        grouped = windowed | beam.GroupByKey()
        counts = grouped | beam.CombinePerKey(sum)
        counts | beam.io.WriteToBigQuery("demo:words.counts")


if __name__ == "__main__":
    run()
