from apache_beam import Pipeline
import apache_beam as beam
# keyed by customer: hot keys, state and timers
orders = p | "Read" >> beam.io.ReadFromBigQuery(query="SELECT * FROM orders")
keyed = orders | beam.Map(lambda o: (o["customer_id"], o))
by_customer = keyed | beam.GroupByKey(customer_id)
by_day = keyed | beam.GroupByKey(order_date)
stateful = by_customer | beam.ParDo(BufferFn(), StateSpec("buf"), TimerSpec("flush"))
side = stateful | beam.ParDo(EnrichFn(), beam.pvalue.AsSingleton(rates), beam.pvalue.AsIter(x))
tagged = side | beam.ParDo(SplitFn()).with_outputs(beam.pvalue.TaggedOutput("bad"))
sessions = tagged | beam.WindowInto(window.SessionWindows(seconds(600)))
slides = tagged | beam.WindowInto(window.SlidingWindows(seconds(300), 60))
glob = tagged | "Windowing" >> beam.WindowInto(GlobalWindows())
stateful | beam.io.WriteToText("gs://bucket/out")
