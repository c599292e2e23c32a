from pyspark.sql import SparkSession
from pyspark.sql.functions import broadcast

spark = SparkSession.builder.config("spark.sql.shuffle.partitions", "400").getOrCreate()
spark.conf.set("spark.sql.autoBroadcastJoinThreshold", "-1")
orders = spark.read.parquet("s3://orders")
customers = spark.read.parquet("s3://customers")
joined = orders.join(customers, on="customer_id")
small = orders.join(broadcast(regions), "region_id")
hinted = orders.join(customers.hint("broadcast"), on='tenant_id')
agg = joined.groupBy("customer_id").count().orderBy("count")
dedup = agg.distinct().repartition(8).coalesce(1).sort("x")
# a.join(b, on="commented")
agg.cache()
agg.persist(StorageLevel.DISK_ONLY)
agg.unpersist()
